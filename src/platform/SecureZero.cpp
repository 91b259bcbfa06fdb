#include "platform/SecureZero.h"

void SecureZeroText(QString& text)
{
    if (text.isDetached()) {
        // Through a volatile pointer, so the writes are not dropped as dead stores.
        volatile char16_t* characters = reinterpret_cast<volatile char16_t*>(text.data());
        for (qsizetype i = 0; i < text.size(); ++i)
            characters[i] = u'\0';
    }
    text.clear();
}
