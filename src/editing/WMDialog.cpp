/*
 * Lays out three digit-only edits for a wall's length, thickness and height, with two apply-to-all
 * boxes and two buttons, and turns the user's changes into signals. setValues stores each value
 * twice, as current and as shown. The textChanged slots overwrite only the current values, and
 * only with readable text. modifyButtonClicked compares current against shown to decide which
 * signals to emit, then closes the dialog.
 */
#include "editing/WMDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The value of a digits-only edit; false for an empty or unreadable text.
bool ReadValue(const QString& text, int& value)
{
    // Parses base 10; on failure the value keeps its previous content, so clearing an edit leaves
    // the last readable number in place.
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

} // namespace

WMDialog::WMDialog(QWidget* parent)
    : QDialog(parent)
{
    m_pLengthLabel = new QLabel(tr("墙体长度："), this);
    m_pWidthLabel = new QLabel(tr("墙体宽度："), this);
    m_pHeightLabel = new QLabel(tr("墙体高度："), this);
    m_pLengthEdit = new QLineEdit(this);
    m_pWidthEdit = new QLineEdit(this);
    m_pHeightEdit = new QLineEdit(this);
    // Length takes up to five digits (99999), width three (999), height four (9999); the masks
    // admit digits only, so no sign can be typed.
    m_pLengthEdit->setMaxLength(5);
    m_pWidthEdit->setMaxLength(3);
    m_pHeightEdit->setMaxLength(4);
    m_pLengthEdit->setInputMask(QStringLiteral("99999"));
    m_pWidthEdit->setInputMask(QStringLiteral("999"));
    m_pHeightEdit->setInputMask(QStringLiteral("9999"));
    m_pLengthLabel->setBuddy(m_pLengthEdit);
    m_pWidthLabel->setBuddy(m_pWidthEdit);
    m_pHeightLabel->setBuddy(m_pHeightEdit);
    m_pWidthAll = new QCheckBox(tr("所有墙体"), this);
    m_pHeightAll = new QCheckBox(tr("所有墙体"), this);
    m_pModify = new QPushButton(tr("修改"), this);
    // As the default button it is the one Enter in an edit triggers.
    m_pModify->setDefault(true);
    m_pClose = new QPushButton(tr("关闭"), this);

    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(m_pLengthLabel);
    lengthRow->addWidget(m_pLengthEdit);
    lengthRow->addStretch();
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(m_pWidthLabel);
    widthRow->addWidget(m_pWidthEdit);
    widthRow->addWidget(m_pWidthAll);
    auto* heightRow = new QHBoxLayout;
    heightRow->addWidget(m_pHeightLabel);
    heightRow->addWidget(m_pHeightEdit);
    heightRow->addWidget(m_pHeightAll);
    auto* rows = new QVBoxLayout;
    rows->addLayout(lengthRow);
    rows->addLayout(widthRow);
    rows->addLayout(heightRow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pModify);
    buttons->addWidget(m_pClose);
    auto* outer = new QVBoxLayout;
    outer->addLayout(rows);
    outer->addLayout(buttons);
    setLayout(outer);
    setWindowTitle(tr("墙体属性修改"));
    // Height is fixed to the layout's natural height; the width stays free.
    setFixedHeight(sizeHint().height());

    connect(m_pLengthEdit, &QLineEdit::textChanged, this, &WMDialog::lengthChanged);
    connect(m_pWidthEdit, &QLineEdit::textChanged, this, &WMDialog::widthChanged);
    connect(m_pHeightEdit, &QLineEdit::textChanged, this, &WMDialog::heightChanged);
    connect(m_pModify, &QPushButton::clicked, this, &WMDialog::modifyButtonClicked);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::close);
}

void WMDialog::setValues(int length, int width, int height)
{
    // Stored before setText, because setText emits textChanged and the slots then overwrite the
    // current values with what the edits read back.
    m_nLength = m_nShownLength = length;
    m_nWidth = m_nShownWidth = width;
    m_nHeight = m_nShownHeight = height;
    m_pLengthEdit->setText(QString::number(length));
    m_pWidthEdit->setText(QString::number(width));
    m_pHeightEdit->setText(QString::number(height));
    // The edits report their texts; the shown values are already stored.
    m_nLength = length;
    m_nWidth = width;
    m_nHeight = height;
}

void WMDialog::lengthChanged(const QString& text)
{
    ReadValue(text, m_nLength);
}

void WMDialog::widthChanged(const QString& text)
{
    ReadValue(text, m_nWidth);
}

void WMDialog::heightChanged(const QString& text)
{
    ReadValue(text, m_nHeight);
}

void WMDialog::modifyButtonClicked()
{
    // Only what the user changed is reported: the length shown is truncated, so reporting it
    // back unchanged would cut a slanted wall short.
    const bool widthAll = m_pWidthAll->isChecked();
    const bool heightAll = m_pHeightAll->isChecked();
    if (m_nLength != m_nShownLength)
        emit changeWallLength(m_nLength);
    // A checked box emits even when the value is unchanged, so every wall gets the shown
    // thickness; the same holds for height below.
    if (m_nWidth != m_nShownWidth || widthAll)
        emit changeWallWidth(m_nWidth, widthAll);
    if (m_nHeight != m_nShownHeight || heightAll)
        emit changeWallHeight(m_nHeight, heightAll);
    // Closes with result 0 once every due signal has been emitted.
    done(0);
}
