// The OBJ and MTL text parser, compiled once here from its single header so
// that it builds with our flags (sanitizers and fuzzing instrument it too)
// and the plug-in carries no extra shared library.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>
