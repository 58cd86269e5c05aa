# The locale each Windows ANSI code page is tested under: on Linux one of
# that code page's character set, made with localedef into a scratch
# LOCPATH so the machine is not changed; under Wine one whose language
# selects that ANSI code page.
#   codepage_environment(CODEPAGE PLATFORM WORK_DIR OUT) sets OUT to the
#   VAR=VALUE list to run a program with.
set(_codepage_874 th_TH TIS-620)
set(_codepage_932 ja_JP WINDOWS-31J)
set(_codepage_936 zh_CN GBK)
set(_codepage_949 ko_KR CP949)
set(_codepage_950 zh_TW BIG5)
set(_codepage_1250 pl_PL CP1250)
set(_codepage_1251 ru_RU CP1251)
set(_codepage_1252 en_US CP1252)
set(_codepage_1253 el_GR CP1253)
set(_codepage_1254 tr_TR CP1254)
set(_codepage_1255 he_IL CP1255)
set(_codepage_1256 ar_SA CP1256)
set(_codepage_1257 lt_LT CP1257)
set(_codepage_1258 vi_VN CP1258)

function(codepage_environment codepage platform work_dir out)
  if(NOT DEFINED _codepage_${codepage})
    message(FATAL_ERROR "no locale for code page ${codepage}")
  endif()
  list(GET _codepage_${codepage} 0 input)
  list(GET _codepage_${codepage} 1 charmap)
  file(MAKE_DIRECTORY "${work_dir}")
  if(platform STREQUAL "windows")
    set(${out} LANG=${input}.UTF-8 LC_ALL=${input}.UTF-8 PARENT_SCOPE)
    return()
  endif()
  set(locale "${input}.${charmap}")
  # Tests run in parallel: each makes the locale under a name of its own,
  # and the first to finish puts it in place.
  if(NOT EXISTS "${work_dir}/${locale}")
    string(RANDOM LENGTH 8 tag)
    set(partial "${work_dir}/${locale}.${tag}")
    execute_process(COMMAND localedef -c -i ${input} -f ${charmap} "${partial}"
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT EXISTS "${partial}")
      message(FATAL_ERROR "localedef could not make ${locale} (${rc}): ${err}")
    endif()
    file(RENAME "${partial}" "${work_dir}/${locale}" RESULT moved)
    if(NOT moved EQUAL 0)
      file(REMOVE_RECURSE "${partial}")
    endif()
  endif()
  set(${out} LOCPATH=${work_dir} LC_ALL=${locale} PARENT_SCOPE)
endfunction()
