# The internal headers the front ends (tools/, sql/, bench/, js/) may
# include, and nothing else of src/: the layers check holds them to this
# list.  Each is here for what a front end does beside the C interface.
set(SEALWORT_INTERNAL_INTERFACE
  aes/aes_stream.h                  # AES over files and values of any size, in pieces
  aes/aes_transform.h               # one-shot AES; the key block for a platform cipher
  aes/cbc_paths.h                   # the CBC paths, each forced in turn to be timed (bench)
  aes/prepared_key.h                # an AES key expanded once for a statement's values
  common/host_buffer.h              # buffers the C interface hands out
  common/wipe.h                     # wiping passwords and keys
  encoding/codepage.h               # the library's conversions, for the command's --utf8
  encoding/conversion_failure.h     # a conversion the platform refuses
  encoding/converted.h              # UTF-8 repair, as the library makes it
  encoding/local_charset.h          # the command's view of the locale
  encoding/utf8.h                   # UTF-8 validity
  encoding/posix/windows_codepages.h  # the recorded code pages, by number (JavaScript)
  encoding/windows/default_char_pairs.h  # pairs kernel32 refuses strictly (the recorder)
  message/base64.h                  # Base64 as messages use it, streamed by the command
  message/message_check.h           # the message check
  message/encrypt_engine.h          # the message engine, one per run (the command)
  message/message_key_once.h        # a password's message key, made once for a run (the command)
  api/boundary.h                    # no exception crosses an exported function (JavaScript)
)
