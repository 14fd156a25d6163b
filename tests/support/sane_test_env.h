// SANE for the scanning tests: a private configuration folder that loads only SANE's "test" backend (two
// virtual scanners with a flatbed and a ten-page feeder), set up before the process first uses SANE.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// Lines of the test backend's configuration: pages arrive in pieces of 4 KiB with 20 ms between them, so a
// page of a few hundred KiB takes long enough to be cancelled half-way.
inline constexpr const char *kSaneTestConfig = "number_of_devices 2\n"
                                               "mode Gray\n"
                                               "depth 8\n"
                                               "resolution 50.0\n"
                                               "test-picture \"Color pattern\"\n"
                                               "read-limit true\n"
                                               "read-limit-size 4096\n"
                                               "read-delay true\n"
                                               "read-delay-duration 20000\n"
                                               "br_x 80.0\n"
                                               "br_y 100.0\n";

// Writes the configuration into dir and points SANE_CONFIG_DIR at it (the environment is also what child
// processes such as folioquell-cli inherit). Call before anything in the process starts SANE.
inline bool UseSaneTestBackend(const QString &dir)
{
    QDir().mkpath(dir);
    QFile dll(QDir(dir).filePath(QStringLiteral("dll.conf")));
    QFile test(QDir(dir).filePath(QStringLiteral("test.conf")));
    if (!dll.open(QIODevice::WriteOnly) || dll.write("test\n") < 0 || !test.open(QIODevice::WriteOnly) ||
        test.write(kSaneTestConfig) < 0)
        return false;
    return qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir));
}
