# Only platform/ talks to the operating system; no file includes one of a higher layer, and the
# numbers and the table tool include only what they link. Needs: python3.
if grep -rnE '#include <(unistd|fcntl|pthread|signal|dlfcn|execinfo|sched|termios|sys/[a-z_]+)\.h>|#include <csignal>' \
        dialog io numbers runtime table; then
    echo "a system header outside platform/ (above)" >&2
    exit 1
fi
python3 .ci/check_layers.py
