// CryptProtectData for the current user: AES-256-GCM under a key of 32
// random bytes in the file "dpapi.key" of the owner-only runtime folder. A
// protected blob is the magic "WPDP1", a 12-byte nonce, the cipher text and
// the 16-byte tag; the entropy, when given, is authenticated with it.

#include "crossproc.h"

#include "windows.h"
#include "wincrypt.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winposix {

namespace {

constexpr char kMagic[5] = {'W', 'P', 'D', 'P', '1'};
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr size_t kOverhead = sizeof (kMagic) + kNonceSize + kTagSize;

// Reads (write false) or writes the whole buffer.
bool transferWhole (int fd, unsigned char* buffer, size_t size, bool write)
{
	size_t done = 0;
	while (done < size)
	{
		ssize_t n = write ? ::write (fd, buffer + done, size - done) : ::read (fd, buffer + done, size - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		done += static_cast<size_t> (n);
	}
	return true;
}

// The user's key: read, or made once (another process making it at the same
// time wins the exclusive create and this one reads its key).
bool userKey (unsigned char key[kKeySize])
{
	static std::mutex lock;
	std::lock_guard<std::mutex> guard (lock);
	std::string folder = crossproc::runtimeFolder ();
	if (folder.empty ())
		return false;
	std::string path = folder + "/dpapi.key";
	for (int attempt = 0; attempt < 2; attempt++)
	{
		int fd = ::open (path.c_str (), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
		if (fd >= 0)
		{
			struct stat info {};
			bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::getuid ()
			          && (info.st_mode & 077) == 0 && info.st_size == kKeySize && transferWhole (fd, key, kKeySize, false);
			::close (fd);
			return ok;
		}
		if (errno != ENOENT)
			return false;
		unsigned char fresh[kKeySize];
		if (RAND_bytes (fresh, kKeySize) != 1)
			return false;
		std::string temporary = path + ".new." + std::to_string (::getpid ());
		fd = ::open (temporary.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
		if (fd < 0)
			return false;
		bool written = transferWhole (fd, fresh, kKeySize, true) && ::fsync (fd) == 0;
		::close (fd);
		// link fails when another process put its key there first; then its key counts.
		bool linked = written && ::link (temporary.c_str (), path.c_str ()) == 0;
		::unlink (temporary.c_str ());
		if (linked)
		{
			std::memcpy (key, fresh, kKeySize);
			return true;
		}
		if (!written)
			return false;
	}
	return false;
}

// Encrypts (encrypt true) or decrypts in one pass; false on any failure,
// a wrong tag included.
bool runCipher (bool encrypt, const unsigned char* key, const unsigned char* nonce, const DATA_BLOB* entropy,
                const unsigned char* in, int inSize, unsigned char* out, unsigned char* tag)
{
	EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new ();
	if (!context)
		return false;
	int length = 0;
	bool ok = EVP_CipherInit_ex (context, EVP_aes_256_gcm (), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1
	          && EVP_CIPHER_CTX_ctrl (context, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
	          && EVP_CipherInit_ex (context, nullptr, nullptr, key, nonce, encrypt ? 1 : 0) == 1;
	if (ok && entropy && entropy->cbData > 0)
		ok = EVP_CipherUpdate (context, nullptr, &length, entropy->pbData, static_cast<int> (entropy->cbData)) == 1;
	if (ok && inSize > 0)
		ok = EVP_CipherUpdate (context, out, &length, in, inSize) == 1;
	if (ok && !encrypt)
		ok = EVP_CIPHER_CTX_ctrl (context, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1;
	if (ok)
		ok = EVP_CipherFinal_ex (context, out + (inSize > 0 ? length : 0), &length) == 1;
	if (ok && encrypt)
		ok = EVP_CIPHER_CTX_ctrl (context, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
	EVP_CIPHER_CTX_free (context);
	return ok;
}

} // namespace

} // namespace winposix

using namespace winposix;

BOOL CryptProtectData (DATA_BLOB* dataIn, LPCWSTR /*description*/, DATA_BLOB* entropy, LPVOID /*reserved*/,
                       LPVOID /*prompt*/, DWORD /*flags*/, DATA_BLOB* dataOut)
{
	if (!dataIn || !dataOut || (dataIn->cbData > 0 && !dataIn->pbData) || dataIn->cbData > 0x7FFFFFFFu - kOverhead)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	unsigned char key[kKeySize];
	if (!userKey (key))
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return FALSE;
	}
	size_t size = kOverhead + dataIn->cbData;
	auto* blob = static_cast<unsigned char*> (std::malloc (size));  // LocalFree frees it
	if (!blob)
	{
		SetLastError (ERROR_NOT_ENOUGH_MEMORY);
		return FALSE;
	}
	std::memcpy (blob, kMagic, sizeof (kMagic));
	unsigned char* nonce = blob + sizeof (kMagic);
	unsigned char* text = nonce + kNonceSize;
	unsigned char* tag = text + dataIn->cbData;
	bool ok = RAND_bytes (nonce, kNonceSize) == 1
	          && runCipher (true, key, nonce, entropy, dataIn->pbData, static_cast<int> (dataIn->cbData), text, tag);
	OPENSSL_cleanse (key, kKeySize);
	if (!ok)
	{
		std::free (blob);
		SetLastError (ERROR_ACCESS_DENIED);
		return FALSE;
	}
	dataOut->cbData = static_cast<DWORD> (size);
	dataOut->pbData = blob;
	return TRUE;
}

BOOL CryptUnprotectData (DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy, LPVOID /*reserved*/,
                         LPVOID /*prompt*/, DWORD /*flags*/, DATA_BLOB* dataOut)
{
	if (description)
		*description = nullptr;
	if (!dataIn || !dataOut || (dataIn->cbData > 0 && !dataIn->pbData))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	if (dataIn->cbData < kOverhead || std::memcmp (dataIn->pbData, kMagic, sizeof (kMagic)) != 0)
	{
		SetLastError (ERROR_INVALID_DATA);
		return FALSE;
	}
	unsigned char key[kKeySize];
	if (!userKey (key))
	{
		SetLastError (ERROR_INVALID_DATA);
		return FALSE;
	}
	size_t textSize = dataIn->cbData - kOverhead;
	unsigned char* nonce = dataIn->pbData + sizeof (kMagic);
	unsigned char* text = nonce + kNonceSize;
	unsigned char tag[kTagSize];
	std::memcpy (tag, text + textSize, kTagSize);
	// One byte more, so that an empty text still gets a block of its own.
	auto* plain = static_cast<unsigned char*> (std::malloc (textSize + 1));
	bool ok = plain && runCipher (false, key, nonce, entropy, text, static_cast<int> (textSize), plain, tag);
	OPENSSL_cleanse (key, kKeySize);
	if (!ok)
	{
		DWORD error = plain ? ERROR_INVALID_DATA : ERROR_NOT_ENOUGH_MEMORY;
		if (plain)
			OPENSSL_cleanse (plain, textSize + 1);
		std::free (plain);
		SetLastError (error);
		return FALSE;
	}
	dataOut->cbData = static_cast<DWORD> (textSize);
	dataOut->pbData = plain;
	return TRUE;
}
