#pragma once

// GLEW must come before any other GL header, Qt's included.
#include <GL/glew.h>
#include <GL/glu.h>
