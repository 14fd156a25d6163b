// SHA-256 through OpenSSL's libcrypto, which uses the processor's hashing instructions: a backup hashes its
// whole database, at many times the speed of a portable implementation.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

class xSha256
{
public:
    xSha256();
    ~xSha256();
    xSha256(const xSha256 &) = delete;
    xSha256 &operator=(const xSha256 &) = delete;

    void Add(QByteArrayView data);
    // The 32-byte digest of everything added; the object is spent afterwards.
    QByteArray Result();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
