#pragma once

#include <QPoint>
#include <QString>

// The background drawing laid under the design: a DXF file or a picture, with the offset, scale
// and hidden flag of a picture underlay. The floor-plan viewer adjusts it, the main window's
// import commands set the file, the ground panel reads it. The edit controller keeps the state
// and implements this; the viewer only needs this narrow view of it.
class IBackgroundDrawing
{
public:
    virtual ~IBackgroundDrawing() = default;

    virtual QString GetBackgroundFile() const = 0;
    virtual void SetBackgroundFile(const QString& path) = 0;
    virtual bool IsUnderlayHidden() const = 0;
    virtual void SetUnderlayHidden(bool hidden) = 0;
    virtual double GetUnderlayScale() const = 0;
    virtual void SetUnderlayScale(double scale) = 0;
    virtual QPoint GetUnderlayOffset() const = 0;
    virtual void SetUnderlayOffset(int x, int z) = 0;
    // Lets the ground panel take the background picture as its texture.
    virtual void LoadUnderlayPicture() { }
};

// The state alone, for a viewer that has no edit controller to share it with.
class BackgroundDrawingState : public IBackgroundDrawing
{
public:
    QString GetBackgroundFile() const override { return m_file; }
    void SetBackgroundFile(const QString& path) override { m_file = path; }
    bool IsUnderlayHidden() const override { return m_hidden; }
    void SetUnderlayHidden(bool hidden) override { m_hidden = hidden; }
    double GetUnderlayScale() const override { return m_scale; }
    void SetUnderlayScale(double scale) override { m_scale = scale; }
    QPoint GetUnderlayOffset() const override { return m_offset; }
    void SetUnderlayOffset(int x, int z) override { m_offset = QPoint(x, z); }

private:
    QString m_file;
    bool m_hidden = false;
    double m_scale = 0.0;
    QPoint m_offset;
};
