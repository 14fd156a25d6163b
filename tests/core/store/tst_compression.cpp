// Tests of the bzip2 stored form: header, empty contents, the library's error names, large round trips
// and the streaming form over devices.
#include "core/shell/errors.h"
#include "core/store/compression.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Text-like content that compresses well but not trivially, several bzip2 blocks long.
QByteArray MakeContent(qsizetype size)
{
    // The fixed seed 4711 makes the content the same on every run, so sizes and error names
    // repeat. Whole lines are appended until the size is reached or passed, and truncate cuts the
    // last one, so the result is exactly size bytes.
    QByteArray data;
    data.reserve(size);
    QRandomGenerator rng(4711);
    while (data.size() < size)
        data += "line " + QByteArray::number(rng.bounded(100000)) + " of the document\n";
    data.truncate(size);
    return data;
}

// Returns the message of the xError that DecompressContent throws, or an empty string when the
// blob decodes, so a row expecting an error fails visibly. Other exception types pass through.
QString ErrorOf(const QByteArray &blob)
{
    try {
        DecompressContent(blob);
    } catch (const xError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class tst_compression : public QObject
{
    Q_OBJECT

private slots:
    void headerNamesBlockSizeOne()
    {
        const QByteArray blob = CompressContent(QByteArrayLiteral("hello, stored form"));
        // The stored form must begin with the bzip2 magic and the block-size digit 1, and then
        // come back unchanged.
        QVERIFY(blob.startsWith("BZh1"));
        QCOMPARE(DecompressContent(blob), QByteArrayLiteral("hello, stored form"));
    }

    void emptyInEmptyOut()
    {
        // Empty input gives empty output, not a header-only stream; the device forms report 0
        // bytes and write nothing.
        QVERIFY(CompressContent(QByteArray()).isEmpty());
        QVERIFY(DecompressContent(QByteArray()).isEmpty());
        QBuffer src, dst;
        src.open(QIODevice::ReadOnly);
        dst.open(QIODevice::WriteOnly);
        QCOMPARE(CompressContent(src, dst), 0);
        QCOMPARE(DecompressContent(src, dst), 0);
        QVERIFY(dst.data().isEmpty());
    }

    void brokenBlobs_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QString>("error");
        // 300000 bytes of content make a stream long enough that halving it, or flipping bytes 40
        // to 79 with 0x5a, hits compressed data past the header. The damaged blob keeps its
        // length, so it reports a data error rather than an early end.
        const QByteArray good = CompressContent(MakeContent(300000));
        QTest::newRow("not bzip2") << QByteArrayLiteral("%PDF-1.4 plain bytes") << u"BZ_DATA_ERROR_MAGIC"_s;
        QTest::newRow("truncated") << good.left(good.size() / 2) << u"BZ_UNEXPECTED_EOF"_s;
        QTest::newRow("header only") << QByteArrayLiteral("BZh1") << u"BZ_UNEXPECTED_EOF"_s;
        QByteArray damaged = good;
        for (qsizetype i = 40; i < 80; ++i)
            damaged[i] = char(damaged[i] ^ 0x5a);
        QTest::newRow("damaged block") << damaged << u"BZ_DATA_ERROR"_s;
    }

    void brokenBlobs()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QString, error);
        QCOMPARE(ErrorOf(blob), error);
        // The streaming form reports the same error.
        QBuffer src(&blob), dst;
        src.open(QIODevice::ReadOnly);
        dst.open(QIODevice::WriteOnly);
        // Stays empty when nothing is thrown, which then fails the comparison.
        QString streamed;
        try {
            DecompressContent(src, dst);
        } catch (const xError &e) {
            streamed = e.message();
        }
        QCOMPARE(streamed, error);
    }

    void largeRoundTrip()
    {
        const QByteArray content = MakeContent(5 * 1024 * 1024);
        const QByteArray blob = CompressContent(content);
        QVERIFY(blob.startsWith("BZh1"));
        // At block size one the 5 MiB input spans many blocks; staying under half the size shows
        // the text really compressed.
        QVERIFY(blob.size() < content.size() / 2);
        QCOMPARE(DecompressContent(blob), content);
    }

    void incompressibleRoundTrip()
    {
        // Random bytes make the output larger than the input: the output buffer fills many times.
        QByteArray content(1024 * 1024 + 17, Qt::Uninitialized);
        QRandomGenerator rng(99);
        // The fixed seed 99 keeps the random content the same on each run.
        rng.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        QCOMPARE(DecompressContent(CompressContent(content)), content);
    }

    void streamingMatchesArrays()
    {
        QByteArray content = MakeContent(700000);
        QBuffer src(&content), packed;
        src.open(QIODevice::ReadOnly);
        packed.open(QIODevice::ReadWrite);
        // packed is opened ReadWrite so it can be rewound and read below; the returned count must
        // equal what reached the device.
        const qint64 written = CompressContent(src, packed);
        QCOMPARE(written, packed.size());
        // The stored form does not depend on how it was fed.
        QCOMPARE(packed.data(), CompressContent(content));

        // Rewind first, or reading starts at the end and yields nothing.
        packed.seek(0);
        QBuffer unpacked;
        unpacked.open(QIODevice::WriteOnly);
        QCOMPARE(DecompressContent(packed, unpacked), content.size());
        QCOMPARE(unpacked.data(), content);
    }

    void shortWriteIsIoError()
    {
        QByteArray content = MakeContent(100000);
        QBuffer src(&content), readonly_dst;
        src.open(QIODevice::ReadOnly);
        readonly_dst.open(QIODevice::ReadOnly); // takes no bytes
        QString error;
        try {
            CompressContent(src, readonly_dst);
        } catch (const xError &e) {
            error = e.message();
        }
        // A write refused by the device is reported with this fixed text, not with a library error
        // name.
        QCOMPARE(error, u"bzip2: I/O error"_s);
    }

    void trailingBytesAfterStreamIgnored()
    {
        const QByteArray blob = CompressContent(QByteArrayLiteral("abc")) + QByteArrayLiteral("tail");
        // Decoding stops at the end of the bzip2 stream, and the four extra bytes are dropped
        // without error.
        QCOMPARE(DecompressContent(blob), QByteArrayLiteral("abc"));
    }
};

QTEST_GUILESS_MAIN(tst_compression)
#include "tst_compression.moc"
