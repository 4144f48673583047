// A helper of the Windows end-to-end test: puts a certificate authority into
// the current user's ROOT store, as an administrator's tool or a user's double
// click does.
//
//   certstore <file.der>
//
// Exit code 0 when added, 1 when the store refused, 2 on bad arguments. (Wine
// keeps what is deleted from that store through the API: the test deletes
// the authority's key in the registry, where the store keeps it.)

#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <cwchar>
#include <vector>

int wmain (int argc, wchar_t** argv)
{
	if (argc != 2)
	{
		std::fwprintf (stderr, L"usage: certstore <file.der>\n");
		return 2;
	}
	std::vector<BYTE> der;
	if (FILE* file = _wfopen (argv[1], L"rb"))
	{
		BYTE chunk[4096];
		for (size_t got; (got = std::fread (chunk, 1, sizeof (chunk), file)) > 0;)
			der.insert (der.end (), chunk, chunk + got);
		std::fclose (file);
	}
	if (der.empty ())
	{
		std::fwprintf (stderr, L"certstore: %ls could not be read\n", argv[1]);
		return 2;
	}
	HCERTSTORE store = CertOpenStore (CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
	if (!store)
	{
		std::fwprintf (stderr, L"certstore: the user's ROOT store did not open (error %lu)\n", GetLastError ());
		return 1;
	}
	BOOL added = CertAddEncodedCertificateToStore (store, X509_ASN_ENCODING, der.data (), static_cast<DWORD> (der.size ()),
	                                               CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
	DWORD error = GetLastError ();
	CertCloseStore (store, 0);
	if (!added)
	{
		std::fwprintf (stderr, L"certstore: refused (error %lu)\n", error);
		return 1;
	}
	return 0;
}
