// Sizes as people read them: "1.2 MB" beside the exact number of bytes.
#pragma once

#include <QString>

// The size in the largest unit that keeps it at one or more, one decimal ("1.2 MB", "640 bytes"), in the
// user's locale.
QString ReadableSize(qint64 bytes);
// The exact size with the locale's digit grouping ("1,234,567 bytes").
QString ExactSize(qint64 bytes);
