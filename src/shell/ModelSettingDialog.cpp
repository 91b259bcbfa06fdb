/*
 * Checks the three typed sizes and rescales the chosen furniture by the largest of them. accept()
 * stays open on bad input by showing a warning instead of calling QDialog::accept. When no
 * furniture was set, g_pInfoObject is used.
 */
#include "shell/ModelSettingDialog.h"

#include "building/Furniture.h"
#include "shell/StaticObjects.h"

#include "ui_ModelSettingDialog.h"

#include <QMessageBox>
#include <QPushButton>

#include <cmath>
#include <cstdio>

namespace {

// Spaces around the text are ignored; text that is not a number, or is infinite or NaN, gives 0,
// so " 12.5 " reads 12.5 and "abc" reads 0.
float FieldValue(const QString& text)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

} // namespace

ModelSettingDialog::ModelSettingDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ModelSettingDialog)
{
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
}

ModelSettingDialog::~ModelSettingDialog() = default;

// For 30, 80 and 45 the result is 80; three empty fields give 0, and so do three negative numbers,
// since the first field's 0 is never beaten.
float ModelSettingDialog::LargestSize(
    const QString& width, const QString& height, const QString& length)
{
    float size = FieldValue(width);
    const float h = FieldValue(height);
    if (h > size)
        size = h;
    const float l = FieldValue(length);
    if (l > size)
        size = l;
    return size;
}

void ModelSettingDialog::accept()
{
    const float size
        = LargestSize(ui->widthEdit->text(), ui->heightEdit->text(), ui->lengthEdit->text());
    // Empty fields would shrink the furniture to a point.
    if (!(size > 0.0f)) {
        warn(tr("请填写模型真实大小（厘米）。"));
        return;
    }
    // The cast gives null when the info object is null or is not furniture, which the next check
    // reports.
    CFurniture* furniture = m_pFurniture ? m_pFurniture : dynamic_cast<CFurniture*>(g_pInfoObject);
    if (!furniture) {
        warn(tr("没有选中的家具。"));
        return;
    }
    std::printf("max = %g\n", double(size));
    std::fflush(stdout);
    // The furniture's sizes and placement follow its scale, so what is saved is what is seen.
    furniture->Rescale(size);
    QDialog::accept();
}

void ModelSettingDialog::reject()
{
    std::printf("reject\n");
    std::fflush(stdout);
    QDialog::reject();
}

void ModelSettingDialog::warn(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, tr("错误"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    // Held in a QPointer, so lastWarning turns null once the box, deleted on close, is gone.
    m_pLastWarning = box;
}
