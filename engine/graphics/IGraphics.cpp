// The interface is all in its header, so that the application shell can use it
// without linking the graphics library; this unit checks that it stands alone.
#include "engine/graphics/IGraphics.h"
