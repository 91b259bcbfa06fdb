/*
 * Builds a vertex and fragment shader program from two files through the ARB shader-object entry
 * points and sets its uniforms. Load needs a current context, frees or forgets any earlier
 * program, checks the entry points, reads both files, compiles each shader and links; any failure
 * is printed through Report and leaves the handles at 0. The context the objects were made in is
 * kept, so GL deletes run only while it is current and Forget drops the handles otherwise.
 */
#include "render/ARBShaderProgram.h"

#include "core/GLQt.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

// The reported length counts the terminator, so 0 or 1 means an empty log; the buffer is one
// larger and zeroed, and the result takes only the written count, with a negative count treated as
// 0.
std::string InfoLog(GLhandleARB object)
{
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 1)
        return std::string();
    std::vector<GLcharARB> log(static_cast<size_t>(length) + 1, 0);
    GLsizei written = 0;
    glGetInfoLogARB(object, length, &written, log.data());
    return std::string(log.data(), static_cast<size_t>(written > 0 ? written : 0));
}

// Flushing stdout makes each message appear at once, even when output is buffered.
void Report(const char* what, const QString& file, const std::string& log)
{
    std::printf("lighting shader: %s: %s\n", what, file.toLocal8Bit().constData());
    if (!log.empty())
        std::printf("%s\n", log.c_str());
    std::fflush(stdout);
}

// The entry points are function pointers; a null one among these makes Load refuse before any GL
// object is made.
bool HasShaderObjects()
{
    return glCreateShaderObjectARB && glShaderSourceARB && glCompileShaderARB
        && glCreateProgramObjectARB && glAttachObjectARB && glLinkProgramARB
        && glUseProgramObjectARB && glGetObjectParameterivARB && glGetInfoLogARB
        && glDeleteObjectARB && glDetachObjectARB && glGetUniformLocationARB;
}

} // namespace

cARBShaderProgram::cARBShaderProgram() = default;

cARBShaderProgram::~cARBShaderProgram()
{
    // After main (a static owner) Qt's context bookkeeping is gone: no GL and no context query.
    if (QCoreApplication::instance() && m_context && QOpenGLContext::currentContext() == m_context)
        Release();
    else
        Forget();
}

bool cARBShaderProgram::ReadFile(const QString& path, std::string& text)
{
    // Cleared first so that every failure leaves the text empty.
    text.clear();
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // An empty file is refused like an unreadable one.
    if (bytes.isEmpty())
        return false;
    text.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

GLhandleARB cARBShaderProgram::Compile(GLenum type, const std::string& source, const QString& path)
{
    GLhandleARB shader = glCreateShaderObjectARB(type);
    if (!shader) {
        Report("could not create a shader object for", path, std::string());
        return 0;
    }
    const GLcharARB* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSourceARB(shader, 1, &text, &length);
    glCompileShaderARB(shader);
    GLint compiled = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (!compiled) {
        Report("does not compile", path, InfoLog(shader));
        // Deleting the failed shader here leaves the caller a 0 and nothing to free.
        glDeleteObjectARB(shader);
        return 0;
    }
    return shader;
}

bool cARBShaderProgram::Load(const QString& vertexPath, const QString& fragmentPath)
{
    // Checked before anything is freed, because Release needs a current context.
    if (!QOpenGLContext::currentContext()) {
        Report("no GL context to build", vertexPath, std::string());
        return false;
    }
    // Earlier objects are deleted only in their own context; under any other context they are only
    // forgotten.
    if (m_context && QOpenGLContext::currentContext() == m_context)
        Release();
    else
        Forget();
    if (!HasShaderObjects()) {
        Report("the GL driver offers no ARB shader objects; not built", vertexPath, std::string());
        return false;
    }

    if (!ReadFile(vertexPath, m_vertexSource)) {
        Report("cannot read", vertexPath, std::string());
        return false;
    }
    if (!ReadFile(fragmentPath, m_fragmentSource)) {
        Report("cannot read", fragmentPath, std::string());
        return false;
    }

    // Recorded before any object is made, so the destructor and a later Load free these objects in
    // this context.
    m_context = QOpenGLContext::currentContext();
    m_hVertexShader = Compile(GL_VERTEX_SHADER_ARB, m_vertexSource, vertexPath);
    if (!m_hVertexShader)
        return false;
    m_hFragmentShader = Compile(GL_FRAGMENT_SHADER_ARB, m_fragmentSource, fragmentPath);
    if (!m_hFragmentShader) {
        // The vertex shader already compiled is deleted along with everything else.
        Release();
        return false;
    }

    m_hProgram = glCreateProgramObjectARB();
    if (!m_hProgram) {
        Report("could not create the program object for", vertexPath, std::string());
        Release();
        return false;
    }
    glAttachObjectARB(m_hProgram, m_hVertexShader);
    glAttachObjectARB(m_hProgram, m_hFragmentShader);
    glLinkProgramARB(m_hProgram);
    GLint linked = 0;
    glGetObjectParameterivARB(m_hProgram, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (!linked) {
        Report("does not link", vertexPath + QStringLiteral(" + ") + fragmentPath,
            InfoLog(m_hProgram));
        Release();
        return false;
    }
    return true;
}

void cARBShaderProgram::Use()
{
    if (m_hProgram)
        glUseProgramObjectARB(m_hProgram);
}

void cARBShaderProgram::Unuse()
{
    // Tests the entry point rather than the program, so it also works after a failed build.
    if (glUseProgramObjectARB)
        glUseProgramObjectARB(0);
}

GLint cARBShaderProgram::Location(const char* name) const
{
    // -1 matches what GL returns for a name the program does not use, so each setter skips all
    // three cases alike.
    if (!m_hProgram || !name)
        return -1;
    return glGetUniformLocationARB(m_hProgram, name);
}

void cARBShaderProgram::SetSampler(int unit, const char* name)
{
    const GLint location = Location(name);
    if (location >= 0)
        glUniform1iARB(location, unit);
}

void cARBShaderProgram::SetUniform1i(const char* name, int value)
{
    const GLint location = Location(name);
    if (location >= 0)
        glUniform1iARB(location, value);
}

void cARBShaderProgram::SetUniform1f(const char* name, float value)
{
    const GLint location = Location(name);
    if (location >= 0)
        glUniform1fARB(location, value);
}

void cARBShaderProgram::SetUniform2fv(const char* name, const VECTOR2D& value)
{
    const GLint location = Location(name);
    const GLfloat v[2] = { value.x, value.y };
    if (location >= 0)
        glUniform2fvARB(location, 1, v);
}

void cARBShaderProgram::SetUniform3fv(const char* name, const CVector3& value)
{
    const GLint location = Location(name);
    const GLfloat v[3] = { value.x, value.y, value.z };
    if (location >= 0)
        glUniform3fvARB(location, 1, v);
}

void cARBShaderProgram::SetUniformMatrix4fv(const char* name, const float* matrix)
{
    const GLint location = Location(name);
    // A null matrix is skipped as well.
    if (location >= 0 && matrix)
        glUniformMatrix4fvARB(location, 1, GL_FALSE, matrix);
}

void cARBShaderProgram::Release()
{
    // The shaders are detached before the program is deleted, then deleted themselves.
    if (m_hProgram) {
        if (m_hVertexShader)
            glDetachObjectARB(m_hProgram, m_hVertexShader);
        if (m_hFragmentShader)
            glDetachObjectARB(m_hProgram, m_hFragmentShader);
        glDeleteObjectARB(m_hProgram);
    }
    if (m_hVertexShader)
        glDeleteObjectARB(m_hVertexShader);
    if (m_hFragmentShader)
        glDeleteObjectARB(m_hFragmentShader);
    Forget();
}

void cARBShaderProgram::Forget()
{
    // No GL calls here, so this is usable when the context is gone.
    m_hProgram = 0;
    m_hVertexShader = 0;
    m_hFragmentShader = 0;
    m_context = nullptr;
}
