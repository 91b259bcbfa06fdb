#pragma once

#include <QString>

// Forgets a secret text (a password) so its characters do not linger in freed memory: the
// characters are overwritten before the text lets its buffer go. A buffer shared with another
// holder is that holder's to forget; only the text's own reference is dropped then.
void SecureZeroText(QString& text);
