# The README's commands, literally as written: its apt-get line, the calculator started, the
# test workflow, the package built and installed with dpkg -i, an install under a prefix, one
# unit test and one end-to-end case. Needs: the tool chain (root, for dpkg -i).
readme_home=$(mktemp -d)
HOME=$readme_home CMAKE_BUILD_PARALLEL_LEVEL=6 python3 tests/docs/run_doc_examples.py --commands README.md
rm -rf "$readme_home"
