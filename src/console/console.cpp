#include "console/console.h"

#include "textio/channels.h"

void console_start(int, char**) { channels_init(); }
