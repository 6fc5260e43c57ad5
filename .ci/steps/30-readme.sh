# The README's commands, literally as written, as a user of Debian 12 runs them: its apt-get
# line, the calculator started, the test workflow, the package built and installed with dpkg -i,
# an install under a prefix and the Python module imported from it, one unit test and one
# end-to-end case. The search path is Debian's own, so that `python3` is the system's, which
# python3-numpy serves (a Python of the machine's own ahead of it on the path would have no numpy).
# Needs: the tool chain (root, for dpkg -i).
readme_home=$(mktemp -d)
HOME=$readme_home PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    CMAKE_BUILD_PARALLEL_LEVEL=6 python3 tests/docs/run_doc_examples.py --commands README.md
rm -rf "$readme_home"
