// Little-endian numbers appended to a byte array, as the binary formats the program writes (OLE streams,
// cabinets) store them.
#pragma once

#include <QByteArray>
#include <QtEndian>

inline void AppendU16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline void AppendU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
