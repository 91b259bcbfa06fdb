#pragma once

// Reads every pending GL error and prints "GL Error #<code>(<description>)  in File <file> at
// line: <line>" to standard output, once per error, file and line in a frame, so an error raised
// for every object of the scene does not flood the console. Returns true when an error was
// pending, printed or not. Needs a current context.
bool CheckGLError(const char* file, int line);

// Starts a new frame of error reporting: errors already printed may be printed again.
void BeginGLErrorFrame();
