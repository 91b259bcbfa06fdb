#pragma once

#include <QMetaObject>
#include <QPointer>

#include <functional>

class QOpenGLContext;

// Ties GL objects to the context they were made in and frees them while that context is current:
// when the context is about to be destroyed, or when the owner moves to another context. Static
// owners never free GL objects in their destructors (no context exists after main).
class CContextBoundRelease
{
public:
    // release(true) deletes the owner's GL objects with the tied context current and forgets
    // their names; release(false) only forgets them (the context could not be made current).
    explicit CContextBoundRelease(std::function<void(bool contextCurrent)> release);
    ~CContextBoundRelease();
    CContextBoundRelease(const CContextBoundRelease&) = delete;
    CContextBoundRelease& operator=(const CContextBoundRelease&) = delete;

    // Call before making GL objects, with the context current. A tie to another context that
    // still exists is released there first, so names of two contexts are never mixed.
    void TieToCurrentContext();
    // True when the tied context exists and is current on this thread.
    bool IsTiedContextCurrent() const;
    bool IsTied() const;
    // Frees the objects in the tied context now (making it current for the call if needed, then
    // restoring whatever context was current) and drops the tie. Nothing when untied.
    void ReleaseNow();

private:
    void Untie();

    std::function<void(bool)> m_release;
    QPointer<QOpenGLContext> m_context;
    QMetaObject::Connection m_connection;
};
