/*
 * Loads the certificate and key texts, then checks them in order: encrypted key, certificate, key,
 * and whether the two belong together. The first failure ends the work with its message, while
 * validity dates only add warnings. The texts stay in files for the caller; the parsed OpenSSL
 * objects serve the checks and are freed on return.
 */
#include "host/serve/TlsFiles.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace vantora::host {

namespace {

// The free function is part of the type, so the owners below need no stored pointer to it and
// release their object on every early return.
template <typename T, void (*Free)(T*)>
struct Freer {
	void operator()(T* object) const { Free(object); }
};
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;

bool read_text(const std::string& file, std::string& text, std::string& error)
{
	std::ifstream in(file, std::ios::binary);
	text.assign(std::istreambuf_iterator<char>(in), {});
	// A file that did not open has its fail bit set without end of file. An empty file passes here
	// and is refused later, when no PEM block is found.
	if (!in.eof() && !in) {
		error = "cannot read " + file;
		return false;
	}
	return true;
}

// Declines every pass phrase: OpenSSL's default asks the terminal.
int no_pass_phrase(char*, int, int, void*)
{
	// A negative length makes OpenSSL give up the read; 0 could pass for an empty pass phrase.
	return -1;
}

} // namespace

bool read_tls_files(const std::string& certificateFile, const std::string& keyFile, TlsFiles& files,
	std::vector<std::string>& warnings, std::string& error)
{
	if (!read_text(certificateFile, files.certificate, error)
		|| !read_text(keyFile, files.key, error))
		return false;
	// The word appears in both PEM forms of an encrypted key, in the BEGIN line or in the
	// Proc-Type header. Looking for it before parsing allows a message that says what to do.
	if (files.key.find("ENCRYPTED") != std::string::npos) {
		error = keyFile
			+ " is encrypted: the server cannot ask for its pass phrase; give it the "
			  "key decrypted (openssl pkey -in "
			+ keyFile + " -out plain.key)";
		return false;
	}
	// The BIO reads the string's own memory without copying it, so the text must not change while
	// the BIO is in use.
	Bio certificateText(
		BIO_new_mem_buf(files.certificate.data(), static_cast<int>(files.certificate.size())));
	// Takes the first certificate in the file; any chain after it is not examined by the checks
	// below.
	Certificate certificate(
		PEM_read_bio_X509(certificateText.get(), nullptr, no_pass_phrase, nullptr));
	if (!certificate) {
		error = certificateFile + " holds no PEM certificate";
		return false;
	}
	Bio keyText(BIO_new_mem_buf(files.key.data(), static_cast<int>(files.key.size())));
	Key key(PEM_read_bio_PrivateKey(keyText.get(), nullptr, no_pass_phrase, nullptr));
	if (!key) {
		error = keyFile + " holds no unencrypted PEM private key";
		return false;
	}
	if (X509_check_private_key(certificate.get(), key.get()) != 1) {
		error = keyFile + " is not the key of the certificate " + certificateFile;
		return false;
	}
	// Negative means the date has passed, positive that it lies ahead. 0 means an unreadable date,
	// which adds no warning.
	if (X509_cmp_current_time(X509_get0_notAfter(certificate.get())) < 0)
		warnings.push_back("the certificate " + certificateFile + " has expired");
	else if (X509_cmp_current_time(X509_get0_notBefore(certificate.get())) > 0)
		warnings.push_back("the certificate " + certificateFile + " is not valid yet");
	return true;
}

} // namespace vantora::host
