# Makes the MSI from the staged files:
#   cmake -DWXS=pindrel.wxs -DFILES=stage/pindrel-V-win64 -DMSI=out.msi
#         -DWIXL=wixl -DMSIBUILD=msibuild -P msi.cmake
# The installer's estimated size (ARPSIZE, in KiB) is that of the staged
# files. wixl has no element for the environment, so the folder is put on
# the system's PATH afterwards with msibuild: an Environment row that adds
# it at the end on install and takes it out again on removal, and the two
# standard actions that apply such rows.
file(GLOB staged "${FILES}/*")
set(bytes 0)
foreach(f IN LISTS staged)
  file(SIZE "${f}" size)
  math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR kib "(${bytes} + 1023) / 1024")
file(READ "${WXS}" text)
string(REPLACE "PINDREL_ARPSIZE_KIB" "${kib}" text "${text}")
file(WRITE "${FILES}/pindrel.wxs" "${text}")

execute_process(COMMAND "${WIXL}" -a x64 -o "${MSI}" pindrel.wxs
  WORKING_DIRECTORY "${FILES}" RESULT_VARIABLE failed)
file(REMOVE "${FILES}/pindrel.wxs")
if(failed)
  message(FATAL_ERROR "wixl failed")
endif()

set(q "`")
execute_process(COMMAND "${MSIBUILD}" "${MSI}"
  -q "CREATE TABLE ${q}Environment${q} (${q}Environment${q} CHAR(72) NOT NULL, ${q}Name${q} CHAR(255) NOT NULL LOCALIZABLE, ${q}Value${q} CHAR(255) LOCALIZABLE, ${q}Component_${q} CHAR(72) NOT NULL PRIMARY KEY ${q}Environment${q})"
  # "=": set on install, "-": removed with the component, "*": the system's
  # variable; "[~];" keeps what it held before, our folder last.
  -q "INSERT INTO ${q}Environment${q} (${q}Environment${q}, ${q}Name${q}, ${q}Value${q}, ${q}Component_${q}) VALUES ('PathEntry', '=-*PATH', '[~];[INSTALLDIR]', 'PindrelCli')"
  -q "INSERT INTO ${q}InstallExecuteSequence${q} (${q}Action${q}, ${q}Sequence${q}) VALUES ('RemoveEnvironmentStrings', 3300)"
  -q "INSERT INTO ${q}InstallExecuteSequence${q} (${q}Action${q}, ${q}Sequence${q}) VALUES ('WriteEnvironmentStrings', 5200)"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "msibuild failed")
endif()
