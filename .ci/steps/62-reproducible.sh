# CPack's packages from two clones in two directories: the same bytes. Needs: the tool chain.
bash tests/package/reproducible.sh
