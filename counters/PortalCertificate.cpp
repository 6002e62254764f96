/*
 * Turns PEM certificates into TPortalCertificate values and can obtain the PEM from a live HTTPS
 * server through curl. Reading a text and fetching from a server both end in Describe, which
 * hashes the whole certificate for the fingerprint and only its public key info for the pin. A
 * renewed certificate with the same key therefore changes the fingerprint but keeps the pin.
 * OpenSSL readers and certificates sit in unique_ptr, so early returns free them.
 */
#include "counters/PortalCertificate.h"

#include <QFile>

#include <ctime>

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Null when the text holds no certificate that parses. Text before the first PEM block is skipped.
X509Ptr ReadX509(BIO* bio)
{
    return X509Ptr(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
}

QString NameText(const X509_NAME* name)
{
    BioPtr out(BIO_new(BIO_s_mem()));
    // Clearing the MSB flag keeps non-ASCII letters as UTF-8 instead of backslash escapes; the
    // conversion below relies on that.
    if (!out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char* data = nullptr;
    // The bytes belong to the BIO and have no terminating zero, so they are copied by size before
    // it is freed.
    const long size = BIO_get_mem_data(out.get(), &data);
    return QString::fromUtf8(data, size);
}

QDateTime TimeOf(const ASN1_TIME* time)
{
    tm parts{};
    // Null must be caught here, because ASN1_TIME_to_tm would fill in the current time for it.
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    // tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 is January 2025.
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

bool Describe(X509* x, TPortalCertificate& certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(x, EVP_sha256(), digest, &length) != 1)
        return false;
    // Copied now, because the key's hash below reuses the digest buffer.
    const QByteArray fingerprint(reinterpret_cast<const char*>(digest), int(length));
    // The pin is taken over the DER form of the public key info, as curl
    // compares it.
    unsigned char* spki = nullptr;
    // Given a null spki, OpenSSL allocates the buffer, which must be freed before the hash result
    // can cause a return.
    const int spkiLength = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(x), &spki);
    if (spkiLength <= 0)
        return false;
    unsigned int keyLength = 0;
    const bool hashed = EVP_Digest(spki, size_t(spkiLength), digest, &keyLength, EVP_sha256(), nullptr) == 1;
    OPENSSL_free(spki);
    if (!hashed)
        return false;
    // The output is filled only after both hashes succeeded, so a false return leaves it as it
    // was.
    certificate.subject = NameText(X509_get_subject_name(x));
    certificate.issuer = NameText(X509_get_issuer_name(x));
    certificate.validFrom = TimeOf(X509_get0_notBefore(x));
    certificate.validTo = TimeOf(X509_get0_notAfter(x));
    certificate.fingerprint = QString::fromLatin1(fingerprint.toHex(':').toUpper());
    certificate.publicKeyPin =
        QStringLiteral("sha256//") +
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(keyLength)).toBase64());
    return true;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

} // namespace

QString TPortalCertificate::ValidityText() const
{
    const auto text = [](const QDateTime& t) {
        return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'")) : QStringLiteral("?");
    };
    return QStringLiteral("From %1 to %2").arg(text(validFrom), text(validTo));
}

bool ReadPortalCertificate(const QByteArray& pem, TPortalCertificate& certificate)
{
    // The BIO reads the array's memory without copying it, so pem must outlive it.
    BioPtr in(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!in)
        return false;
    X509Ptr x = ReadX509(in.get());
    return x && Describe(x.get(), certificate);
}

bool CheckPortalCAFile(const QString& path, QString& error)
{
    QFile file(path);
    // A CA file is small; anything big is not one.
    constexpr qint64 MaxSize = 4 * 1024 * 1024;
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the CA file %1").arg(path);
        return false;
    }
    // Tested before readAll, so a wrongly chosen huge file is not loaded into memory.
    if (file.size() > MaxSize) {
        error = QStringLiteral("The CA file %1 is too large").arg(path);
        return false;
    }
    const QByteArray pem = file.readAll();
    BioPtr in(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!in || !ReadX509(in.get())) {
        error = QStringLiteral("The CA file %1 holds no PEM certificate").arg(path);
        return false;
    }
    return true;
}

bool FetchPortalCertificate(const QString& url, int timeoutSeconds, TPortalCertificate& certificate,
                            QString& error)
{
    static std::once_flag once;
    // Threads that arrive together wait here until curl's global setup has run once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Cleared first, so after any failure IsValid is false.
    certificate = {};
    if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        error = QStringLiteral("Not an HTTPS address: %1").arg(url);
        return false;
    }
    CURL* c = curl_easy_init();
    if (!c) {
        error = QStringLiteral("Cannot create the HTTP client");
        return false;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // The handshake alone: the server's certificate is only read here, to
    // be shown; no request goes over this link.
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    // With these checks on, the handshake would end at the very certificate that is to be shown. A
    // result from here therefore proves nothing about who the server is.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
    // Makes curl keep the chain's fields, PEM text included, for the getinfo call below.
    curl_easy_setopt(c, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(timeoutSeconds > 0 ? timeoutSeconds : 20));
    // Keeps curl's timeouts from using signals, which do not suit a program with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode result = curl_easy_perform(c);
    bool ok = false;
    if (result == CURLE_OK) {
        curl_certinfo* info = nullptr;
        // Entry 0 is the server's own certificate, ahead of its issuers. The list belongs to the
        // curl handle and must be read before the cleanup.
        if (curl_easy_getinfo(c, CURLINFO_CERTINFO, &info) == CURLE_OK && info && info->num_of_certs > 0)
            for (curl_slist* field = info->certinfo[0]; field && !ok; field = field->next)
                if (qstrncmp(field->data, "Cert:", 5) == 0)
                    ok = ReadPortalCertificate(QByteArray(field->data + 5), certificate);
        if (!ok)
            error = QStringLiteral("The server presented no readable certificate");
    } else {
        // curl may leave the buffer empty; the general text for the code is used then.
        error = QString::fromUtf8(errorText).trimmed();
        if (error.isEmpty())
            error = QString::fromUtf8(curl_easy_strerror(result));
    }
    curl_easy_cleanup(c);
    return ok;
}
