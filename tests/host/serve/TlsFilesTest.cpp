#include "host/serve/TlsFiles.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// A self-signed certificate valid from `from` to `to` seconds from now, and
// its key (encrypted with `cipher` when given), written to a folder of the
// test's own.
struct CTlsPair {
	CTlsPair(long from, long to, const EVP_CIPHER* cipher = nullptr)
	{
		std::string pattern = testing::TempDir() + "vantora-tls-XXXXXX";
		folder = mkdtemp(pattern.data());
		certificate = folder + "/server.crt";
		key = folder + "/server.key";
		EVP_PKEY* pair = EVP_EC_gen("P-256");
		X509* x509 = X509_new();
		ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
		X509_gmtime_adj(X509_getm_notBefore(x509), from);
		X509_gmtime_adj(X509_getm_notAfter(x509), to);
		X509_set_pubkey(x509, pair);
		X509_NAME* name = X509_get_subject_name(x509);
		X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
			reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
		X509_set_issuer_name(x509, name);
		X509_sign(x509, pair, EVP_sha256());
		FILE* out = fopen(certificate.c_str(), "w");
		PEM_write_X509(out, x509);
		fclose(out);
		out = fopen(key.c_str(), "w");
		PEM_write_PrivateKey(out, pair, cipher, reinterpret_cast<const unsigned char*>("secret"),
			cipher != nullptr ? 6 : 0, nullptr, nullptr);
		fclose(out);
		X509_free(x509);
		EVP_PKEY_free(pair);
	}
	~CTlsPair()
	{
		unlink(certificate.c_str());
		unlink(key.c_str());
		rmdir(folder.c_str());
	}

	std::string folder;
	std::string certificate;
	std::string key;
};

bool read_pair(const std::string& certificate, const std::string& key,
	std::vector<std::string>& warnings, std::string& error)
{
	vantora::host::TlsFiles files;
	return vantora::host::read_tls_files(certificate, key, files, warnings, error);
}

} // namespace

// A certificate out of its validity period still starts the server, with a
// warning; an encrypted key, or another certificate's, stops it, never with
// a prompt for a pass phrase.
TEST(TlsFiles, KeysAndValidityAreCheckedAtStart)
{
	const long day = 86400;
	const struct {
		const char* what;
		long from, to;
		bool encrypted;
		bool accepted;
		const char* said; // in the warning or the error
	} cases[] = {
		{"valid", -day, day, false, true, ""},
		{"expired", -2 * day, -day, false, true, "expired"},
		{"not valid yet", day, 2 * day, false, true, "not valid yet"},
		{"an encrypted key", -day, day, true, false, "encrypted"},
	};
	for (const auto& test : cases) {
		CTlsPair pair(test.from, test.to, test.encrypted ? EVP_aes_256_cbc() : nullptr);
		std::vector<std::string> warnings;
		std::string error;
		EXPECT_EQ(read_pair(pair.certificate, pair.key, warnings, error), test.accepted)
			<< test.what << ": " << error;
		std::string said = error;
		for (const std::string& warning : warnings)
			said += warning;
		EXPECT_NE(said.find(test.said), std::string::npos) << test.what << ": " << said;
		if (test.said[0] == '\0') {
			EXPECT_TRUE(said.empty()) << test.what << ": " << said;
		}
	}
	CTlsPair one(-day, day), other(-day, day);
	std::vector<std::string> warnings;
	std::string error;
	EXPECT_FALSE(read_pair(one.certificate, other.key, warnings, error));
	EXPECT_NE(error.find("not the key"), std::string::npos) << error;
	EXPECT_FALSE(read_pair(one.certificate, one.folder + "/absent.key", warnings, error));
	EXPECT_FALSE(read_pair(one.key, one.key, warnings, error));
}
