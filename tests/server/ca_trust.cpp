// Adds a test CA certificate (PEM file) to the trusted root store of the
// current Wine prefix, or removes it again. Usage: ca_trust add|remove <pem>
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    // An unlisted list action prints each root certificate whose simple display name contains the
    // marker text.
    if (argc == 2 && std::wstring(argv[1]) == L"list") {
        HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT");
        // Passing the previous context to the next call frees it. The loop ends when the call
        // returns nullptr.
        for (PCCERT_CONTEXT c = nullptr; (c = CertEnumCertificatesInStore(root, c));) {
            wchar_t name[256];
            CertGetNameStringW(c, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
            if (std::wstring(name).find(L"Tervast") != std::wstring::npos) std::printf("%ls\n", name);
        }
        CertCloseStore(root, 0);
        return 0;
    }
    if (argc != 3) {
        std::fputs("usage: ca_trust add|remove <ca.pem>\n", stderr);
        return 2;
    }
    std::wstring action = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    // A file that is missing or unreadable leaves pem empty, which the check below reports.
    std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    // This first call has no buffer and only gets the size of the decoded DER bytes.
    if (pem.empty() || !CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
        std::fputs("ca_trust: cannot read the certificate\n", stderr);
        return 1;
    }
    std::vector<BYTE> der(size);
    CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr);

    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (!store) {
        std::fprintf(stderr, "ca_trust: cannot open the root store (%lu)\n", GetLastError());
        return 1;
    }
    bool ok = false;
    if (action == L"add") {
        // Replacing an existing certificate means that adding the same one twice still succeeds.
        ok = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    } else {
        PCCERT_CONTEXT wanted = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
        PCCERT_CONTEXT found = wanted ? CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr) : nullptr;
        // A certificate that is not in the store counts as removed, so removing twice succeeds.
        ok = !found || CertDeleteCertificateFromStore(found);  // deleting frees found
        if (wanted) CertFreeCertificateContext(wanted);
    }
    // The store is committed only after a change that worked.
    if (ok) CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    if (!ok) std::fprintf(stderr, "ca_trust: %ls failed (%lu)\n", action.c_str(), GetLastError());
    CertCloseStore(store, 0);
    return ok ? 0 : 1;
}
