/*
 * Checks shader loading, compiling, linking and uniform setting against a real GL context. The
 * fixture writes sources into a temporary folder that lives as long as the test, so each shader is
 * read from a real file. Failures are checked in two places: the program's error text and what it
 * prints to stdout. A failure leaves the program invalid and the process running.
 */
#include "render/ShaderProgram.h"

#include "support/GLTestContext.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// A minimal GLSL 1.20 pair. The fragment shader reads g_fShade, which keeps that uniform active
// after linking, so the uniform test can look it up.
const char kVertex[] = "#version 120\n"
                       "void main()\n"
                       "{\n"
                       "    gl_Position = ftransform();\n"
                       "}\n";

const char kFragment[] = "#version 120\n"
                         "uniform float g_fShade;\n"
                         "void main()\n"
                         "{\n"
                         "    gl_FragColor = vec4(g_fShade);\n"
                         "}\n";

class ShaderProgramTest : public GLTest
{
protected:
    QString Write(const char* name, const QByteArray& text)
    {
        const QString path = folder.filePath(QLatin1String(name));
        // The QFile closes when it goes out of scope at return, so the text is flushed before the
        // shader reads it. A failed open is recorded by EXPECT, and the path is still returned.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(ShaderProgramTest, TextAfterTheLastBraceIsCut)
{
    struct Case
    {
        const char* name;
        QByteArray tail;
    };
    const Case cases[] = {
        { "blank lines", "\n\n\n" },
        { "a comment", "// the end\n" },
        { "an end-of-file character", "\x1a" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The final newline is chopped, so the file ends at the closing brace followed by the
        // tail. The expected source drops the terminating null and that newline (sizeof - 2), so
        // it must end exactly at the last brace whatever the tail was.
        const QString path = Write("tail.ps", QByteArray(kFragment).chopped(1) + c.tail);
        cShader shader(GL_FRAGMENT_SHADER);
        EXPECT_NE(shader.CompileFromFile(path), 0u) << shader.GetError().toStdString();
        EXPECT_EQ(shader.GetSource(), std::string(kFragment).substr(0, sizeof kFragment - 2));
    }
}

// A shader that cannot be read, compiled or linked leaves an invalid program with the reason;
// the process goes on.
TEST_F(ShaderProgramTest, FailuresLeaveAnInvalidProgramWithTheReason)
{
    const QString vertex = Write("ok.vs", kVertex);
    const QString fragment = Write("ok.ps", kFragment);
    const QString broken = Write("broken.ps", "#version 120\nvoid main() { gl_FragColor = 1; }");
    // A fragment shader with no main compiles but cannot link, which gives the link-error case.
    const QString unlinked = Write("unlinked.ps", "#version 120\nvoid helper() { }");
    struct Case
    {
        const char* name;
        QString fragmentPath;
        const char* reason;
    };
    const Case cases[] = {
        { "missing file", folder.filePath(QStringLiteral("missing.ps")), "missing.ps" },
        { "compile error", broken, "broken.ps does not compile" },
        { "link error", unlinked, "do not link" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh program for each case, so an earlier failure's state cannot carry into the next
        // case. Each reason must appear both in GetError and in the captured stdout.
        cShaderProgram program;
        testing::internal::CaptureStdout();
        program.LoadShader(vertex, GL_VERTEX_SHADER, "V");
        program.LoadShader(c.fragmentPath, GL_FRAGMENT_SHADER, "F");
        program.Link("V", "F");
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(program.IsValid());
        EXPECT_TRUE(program.GetError().contains(QLatin1String(c.reason)))
            << program.GetError().toStdString();
        EXPECT_NE(printed.find(c.reason), std::string::npos) << printed;
    }

    // The same vertex file with the good fragment shader links, which shows that the failures came
    // from the fragment files.
    cShaderProgram good;
    good.LoadShader(vertex, GL_VERTEX_SHADER, "V");
    good.LoadShader(fragment, GL_FRAGMENT_SHADER, "F");
    EXPECT_TRUE(good.Link("V", "F"));
    EXPECT_TRUE(good.IsValid());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgramTest, LinkingAnUnknownNameChangesNothing)
{
    cShaderProgram program;
    program.LoadShader(Write("a.vs", kVertex), GL_VERTEX_SHADER, "A");
    program.LoadShader(Write("b.ps", kFragment), GL_FRAGMENT_SHADER, "B");
    ASSERT_TRUE(program.Link("A", "B"));
    testing::internal::CaptureStdout();
    // Linking with a name that was never loaded returns false and prints nothing. The earlier
    // linked program stays valid, with both its shaders still attached.
    EXPECT_FALSE(program.Link("A", "C"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(program.IsValid());
    GLint attached = 0;
    glGetProgramiv(program.GetProgram(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
}

TEST_F(ShaderProgramTest, UniformsAreSetAndAMissingNameIsReportedOnce)
{
    cShaderProgram program;
    program.LoadShader(Write("a.vs", kVertex), GL_VERTEX_SHADER, "A");
    program.LoadShader(Write("b.ps", kFragment), GL_FRAGMENT_SHADER, "B");
    ASSERT_TRUE(program.LinkAndUse("A", "B"));

    testing::internal::CaptureStdout();
    // A missing name is printed once, however often it is set: g_fMissing twice gives one line.
    // SetUniform2f reports its own missing name too. The value that was set is then read back from
    // GL.
    program.SetUniform1f("g_fShade", 0.75f);
    program.SetUniform1f("g_fMissing", 1.0f);
    program.SetUniform1f("g_fMissing", 2.0f);
    program.SetUniform2f("g_vMissing", 1.0f, 2.0f);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
        "shader: the program does not use the uniform \"g_fMissing\"\n"
        "shader: the program does not use the uniform \"g_vMissing\"\n");

    GLfloat shade = 0.0f;
    glGetUniformfv(
        program.GetProgram(), glGetUniformLocation(program.GetProgram(), "g_fShade"), &shade);
    EXPECT_FLOAT_EQ(shade, 0.75f);
    // Unbinding the program keeps it from leaking into later tests, and the error check covers
    // every call above.
    glUseProgram(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
