// The icons of a document entry as its l_icon and s_icon columns hold them.
#pragma once

#include <QByteArray>

struct IconPair
{
    QByteArray large; // .ico bytes, one 32x32 entry
    QByteArray small; // .ico bytes, one 16x16 entry
    friend bool operator==(const IconPair &, const IconPair &) = default;
};
