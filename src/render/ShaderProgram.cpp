/*
 * Compiles shader files into GL shader objects and links pairs of them into a program, turning
 * every failure into text instead of stopping. cShaderProgram keeps each compiled shader in a map
 * by name, so both shaders must be loaded before Link, which looks up the two names. Link replaces
 * whatever was attached and clears the cached uniform locations, so the setters ask GL again after
 * a relink. m_bFailed latches on the first failure, and only that failure is printed and kept.
 * Each uniform setter resolves its location through Location, which gives -1 on an unlinked
 * program, and then does nothing.
 */
#include "render/ShaderProgram.h"

#include <QFile>

#include <cstdio>
#include <vector>

namespace {

// GL's length counts the terminating null, so 1 or less means an empty log; the buffer gets one
// spare zero, and only the characters GL reports as written are copied out.
std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return std::string();
    std::vector<GLchar> log(static_cast<size_t>(length) + 1, 0);
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, log.data());
    return std::string(log.data(), static_cast<size_t>(written > 0 ? written : 0));
}

// The same scheme as ShaderLog, applied to the program's link log.
std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return std::string();
    std::vector<GLchar> log(static_cast<size_t>(length) + 1, 0);
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, log.data());
    return std::string(log.data(), static_cast<size_t>(written > 0 ? written : 0));
}

void Print(const QString& text)
{
    // Flushed at once so the report shows even when stdout is buffered.
    std::printf("shader: %s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

// --- cShader ------------------------------------------------------------------------------------

cShader::cShader(GLenum type)
    : m_type(type)
{
    // The entry point is tested as a pointer, since it can be null without a usable context;
    // m_shader then stays 0 and the error is recorded.
    if (glCreateShader)
        m_shader = glCreateShader(type);
    if (!m_shader)
        m_error = QStringLiteral("GL could not create a shader object");
}

cShader::~cShader()
{
    if (m_shader)
        glDeleteShader(m_shader);
}

GLuint cShader::CompileFromFile(const QString& path)
{
    // A shader that was never created, or was forgotten, returns 0 and keeps the constructor's
    // error.
    if (!m_shader)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return 0;
    }
    const QByteArray bytes = file.readAll();
    // A shader file ends with the closing brace of its last function; whatever follows goes.
    const qsizetype lastBrace = bytes.lastIndexOf('}');
    // Keeps bytes up to and including the last brace: a 120-byte file whose last "}" sits at index
    // 117 keeps 118 bytes, and a file with no brace (index -1) leaves an empty source, which is
    // still handed to GL.
    m_source.assign(bytes.constData(), static_cast<size_t>(lastBrace < 0 ? 0 : lastBrace + 1));

    const GLchar* text = m_source.c_str();
    const GLint length = static_cast<GLint>(m_source.size());
    // The explicit length means GL does not depend on a terminating null.
    glShaderSource(m_shader, 1, &text, &length);
    glCompileShader(m_shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(m_shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        m_error = QStringLiteral("%1 does not compile:\n%2")
                      .arg(path, QString::fromLocal8Bit(ShaderLog(m_shader).c_str()));
        // The failed shader object is kept and is deleted by the destructor.
        return 0;
    }
    return m_shader;
}

// --- cShaderProgram -----------------------------------------------------------------------------

cShaderProgram::cShaderProgram()
{
    // Fail sets m_bFailed, so IsValid stays false for the lifetime of this object.
    if (glCreateProgram)
        m_program = glCreateProgram();
    if (!m_program)
        Fail(QStringLiteral("GL could not create a shader program object"));
}

cShaderProgram::~cShaderProgram()
{
    // The map owns the raw owner pointers; each cShader deletes its own GL shader only while its
    // name is nonzero.
    for (auto& entry : m_shaders)
        delete entry.second.owner;
    m_shaders.clear();
    if (m_program)
        glDeleteProgram(m_program);
}

void cShaderProgram::Forget()
{
    // Once the names are zeroed, the destructor still deletes the cShader objects but makes no GL
    // calls and skips glDeleteProgram. After this, LoadShader returns 0 for a name that is already
    // in the map.
    for (auto& entry : m_shaders) {
        entry.second.owner->Forget();
        entry.second.shader = 0;
    }
    m_program = 0;
    m_bLinked = false;
}

void cShaderProgram::Fail(const QString& error)
{
    // One report per program: the first failure explains the rest.
    if (!m_bFailed) {
        m_error = error;
        Print(error);
    }
    m_bFailed = true;
}

GLuint cShaderProgram::LoadShader(const QString& path, GLenum type, const std::string& name)
{
    const auto existing = m_shaders.find(name);
    // An existing name returns its stored shader, whatever path or type is passed this time.
    if (existing != m_shaders.end())
        return existing->second.shader;
    // A program that was never created returns 0 without a second report; the constructor already
    // made one.
    if (!m_program)
        return 0;
    auto shader = std::make_unique<cShader>(type);
    const GLuint compiled = shader->CompileFromFile(path);
    // The unique_ptr destroys the failed shader, and the name stays free, so a later call with it
    // compiles again.
    if (!compiled) {
        Fail(shader->GetError());
        return 0;
    }
    // release hands ownership to the map; the destructor deletes it.
    m_shaders[name] = sShaderObject { compiled, shader.release() };
    return compiled;
}

bool cShaderProgram::Link(const std::string& firstName, const std::string& secondName)
{
    const auto first = m_shaders.find(firstName);
    const auto second = m_shaders.find(secondName);
    // A missing name does not call Fail, so m_bFailed stays unchanged.
    if (!m_program || first == m_shaders.end() || second == m_shaders.end())
        return false;
    // Up to 10 attached shaders are read back and detached, so a relink links only the two named
    // ones.
    GLuint attached[10] = {};
    GLsizei count = 0;
    glGetAttachedShaders(m_program, 10, &count, attached);
    for (GLsizei i = 0; i < count; ++i)
        glDetachShader(m_program, attached[i]);
    glAttachShader(m_program, first->second.shader);
    glAttachShader(m_program, second->second.shader);
    glLinkProgram(m_program);
    // A relinked program can place its uniforms elsewhere, so the cached locations are dropped.
    m_locations.clear();
    GLint linked = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    // m_bLinked reflects only the last link, but an earlier failure still keeps IsValid false
    // through m_bFailed.
    m_bLinked = linked == GL_TRUE;
    if (!m_bLinked) {
        Fail(QStringLiteral("%1 + %2 do not link:\n%3")
                 .arg(QString::fromStdString(firstName), QString::fromStdString(secondName),
                     QString::fromLocal8Bit(ProgramLog(m_program).c_str())));
    }
    return m_bLinked;
}

bool cShaderProgram::LinkAndUse(const std::string& firstName, const std::string& secondName)
{
    if (!Link(firstName, secondName))
        return false;
    Use();
    return true;
}

void cShaderProgram::Use()
{
    // On an unlinked program the call does nothing, and whatever program was current stays
    // current.
    if (m_program && m_bLinked)
        glUseProgram(m_program);
}

GLint cShaderProgram::Location(const char* name)
{
    if (!name || !m_program || !m_bLinked)
        return -1;
    // Both found locations and -1 are cached, so a missing uniform costs one GL query.
    // m_reportedUniforms survives relinks while m_locations does not, so each missing name is
    // printed at most once per object.
    const auto cached = m_locations.find(name);
    if (cached != m_locations.end())
        return cached->second;
    const GLint location = glGetUniformLocation(m_program, name);
    m_locations.emplace(name, location);
    if (location < 0 && m_reportedUniforms.insert(name).second)
        Print(
            QStringLiteral("the program does not use the uniform \"%1\"").arg(QLatin1String(name)));
    return location;
}

void cShaderProgram::SetUniform1f(const char* name, float value)
{
    const GLint location = Location(name);
    if (location >= 0)
        glUniform1f(location, value);
}

void cShaderProgram::SetUniform1i(const char* name, int value)
{
    const GLint location = Location(name);
    if (location >= 0)
        glUniform1i(location, value);
}

void cShaderProgram::SetUniform2f(const char* name, float x, float y)
{
    const GLint location = Location(name);
    if (location >= 0)
        glUniform2f(location, x, y);
}

void cShaderProgram::SetUniform2fv(const char* name, int count, const float* pairs)
{
    const GLint location = Location(name);
    // count is the number of vec2 values, so pairs must hold 2 × count floats.
    if (location >= 0 && pairs && count > 0)
        glUniform2fv(location, count, pairs);
}

void cShaderProgram::SetUniform3f(const char* name, float x, float y, float z)
{
    const GLint location = Location(name);
    if (location >= 0)
        glUniform3f(location, x, y, z);
}

void cShaderProgram::SetUniform2i(const char* name, int x, int y)
{
    const GLint location = Location(name);
    if (location >= 0)
        glUniform2i(location, x, y);
}

void cShaderProgram::SetUniformMatrix4fv(const char* name, const float* matrix)
{
    const GLint location = Location(name);
    // The 16 floats are handed over untransposed.
    if (location >= 0 && matrix)
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
}
