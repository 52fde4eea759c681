#pragma once

// The fixed-order integer helpers live at the bottom of the layers, where the
// platform's own decoders read files too; the engine reaches them from here.
#include "platform/bytes/ByteOrder.h"
