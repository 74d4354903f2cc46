#pragma once

// The one place the render module pulls in GL. Only .cpp files of this module include it, so
// that no public header (and no game code) sees GL types.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
