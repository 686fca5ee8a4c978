// The one instance of the host's options.
#include "host/options.h"

HostOptions Options;
