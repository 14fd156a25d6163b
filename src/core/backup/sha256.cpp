// SHA-256 through OpenSSL's libcrypto.
#include "core/backup/sha256.h"

#include "core/shell/errors.h"

#include <openssl/evp.h>

using namespace Qt::StringLiterals;

// The OpenSSL digest context is kept behind this pointer so the header needs no OpenSSL types. The
// destructor frees the context, including one whose initialisation failed.
struct xSha256::Impl
{
    EVP_MD_CTX *ctx = nullptr;
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

xSha256::xSha256() : d_(std::make_unique<Impl>())
{
    // When allocation or initialisation fails, the constructor throws and the unique_ptr destroys
    // Impl, which frees whatever context was made.
    d_->ctx = EVP_MD_CTX_new();
    if (!d_->ctx || EVP_DigestInit_ex(d_->ctx, EVP_sha256(), nullptr) != 1)
        throw xError(u"Cannot start a SHA-256 digest."_s);
}

xSha256::~xSha256() = default;

void xSha256::Add(QByteArrayView data)
{
    // An empty view skips the library call altogether, so its data pointer is never handed to
    // OpenSSL.
    if (!data.isEmpty() && EVP_DigestUpdate(d_->ctx, data.data(), size_t(data.size())) != 1)
        throw xError(u"Cannot compute a SHA-256 digest."_s);
}

QByteArray xSha256::Result()
{
    // The buffer is sized for the largest digest OpenSSL can give, then cut to the size it
    // reports, which is 32 for SHA-256.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(d_->ctx, reinterpret_cast<unsigned char *>(digest.data()), &size) != 1)
        throw xError(u"Cannot compute a SHA-256 digest."_s);
    digest.resize(int(size));
    return digest;
}
