// The generated xdg-output glue (interface tables), compiled once for the Wayland monitor source.
#include <xdg-output-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-protocol.c>
