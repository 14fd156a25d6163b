// bzip2 compression of stored document contents: one bzip2 stream of the whole stored form,
// block size 1 (100 000-byte blocks), work factor 0, fed through 32 KiB buffers.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Size of the pieces read from the source and of the compressor's output buffer.
inline constexpr int kCompressionBufferSize = 32768;

// The library's name of a bzip2 return code: "BZ_DATA_ERROR_MAGIC" for -5 and so on; any other negative
// code gives "BZ_UNKNOWN_ERROR". Codes 0..4 are not errors and give "BZ_OK", "BZ_RUN_OK", ...
QString Bzip2ErrorName(int code);
// What an error name means for a stored content: "BZ_DATA_ERROR_MAGIC" is "it is not bzip2 data (the
// row's compressed flag is wrong, or the row is damaged)", and so on; empty for other texts.
QString Bzip2ErrorMeaning(const QString &name);

// Compresses the whole source into one bzip2 stream whose header names block size 1 ("BZh1").
// An empty source gives an empty result (no stream at all). Throws xError with the bzip2 error name,
// or "BZ_MEM_ERROR" when the result does not fit in memory.
QByteArray CompressContent(const QByteArray &source);

// Decompresses one bzip2 stream; bytes after the end of the stream are ignored. An empty source gives an
// empty result. Throws xError with the bzip2 error name: "BZ_DATA_ERROR_MAGIC" when the source is not a
// bzip2 stream, "BZ_DATA_ERROR" when it is damaged, "BZ_UNEXPECTED_EOF" when it ends too early,
// "BZ_MEM_ERROR" when the result does not fit in memory.
QByteArray DecompressContent(const QByteArray &source);

// Streaming forms for contents that should not be held twice in memory: read the source from its current
// position to its end and write the result at the destination's current position, through 32 KiB buffers.
// They return the number of bytes written. Errors as above; a source that cannot be read or a destination
// that takes fewer bytes than given throws "bzip2: I/O error". Nothing is read or written for an empty
// source.
qint64 CompressContent(QIODevice &source, QIODevice &destination);
qint64 DecompressContent(QIODevice &source, QIODevice &destination);
