# The packet layer compresses with zlib; the session ciphers and hashes come
# from OpenSSL's libcrypto.
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
target_link_libraries(kal_foundation PUBLIC ZLIB::ZLIB OpenSSL::Crypto)
