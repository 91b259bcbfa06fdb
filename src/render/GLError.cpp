#include "render/GLError.h"

#include "core/GL.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct ReportedError
{
    GLenum code;
    const char* file;
    int line;
};

// GUI thread only, like all GL work of the renderer.
std::vector<ReportedError>& ReportedThisFrame()
{
    static std::vector<ReportedError> reported;
    return reported;
}

bool AlreadyReported(GLenum code, const char* file, int line)
{
    for (const ReportedError& e : ReportedThisFrame()) {
        if (e.code == code && e.line == line && std::strcmp(e.file, file) == 0)
            return true;
    }
    return false;
}

// More distinct errors than this in one call means something is badly wrong (or no context is
// current, where some drivers keep answering with an error); stop reading then.
constexpr int kMaxErrorsPerCheck = 16;

} // namespace

bool CheckGLError(const char* file, int line)
{
    if (!file)
        file = "";
    bool any = false;
    for (int i = 0; i < kMaxErrorsPerCheck; ++i) {
        const GLenum code = glGetError();
        if (code == GL_NO_ERROR)
            break;
        any = true;
        if (AlreadyReported(code, file, line))
            continue;
        ReportedThisFrame().push_back({ code, file, line });
        const GLubyte* text = gluErrorString(code);
        std::printf("GL Error #%u(%s)  in File %s at line: %d\n", code,
            text ? reinterpret_cast<const char*>(text) : "unknown error", file, line);
        std::fflush(stdout);
    }
    return any;
}

void BeginGLErrorFrame()
{
    ReportedThisFrame().clear();
}
