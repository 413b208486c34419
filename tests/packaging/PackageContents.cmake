# Builds the Debian package and checks what it holds and what it asks for:
# cmake -DBUILD=dir -P PackageContents.cmake
file(GLOB old "${BUILD}/tessaro_*.deb")
if(old)
  file(REMOVE ${old})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD}" --target package
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the package target failed:\n${output}")
endif()
file(GLOB packages "${BUILD}/tessaro_*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${packages}")
endif()
execute_process(COMMAND dpkg-deb --contents ${packages} OUTPUT_VARIABLE contents RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb --contents failed")
endif()
foreach(path
    ./usr/bin/tessaro ./usr/bin/tessaro-cli ./usr/bin/tessaro-service ./usr/libexec/tessaro/tessaro-probe
    ./usr/share/applications/org.tessaro.Tessaro.desktop
    ./usr/share/metainfo/org.tessaro.Tessaro.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/org.tessaro.Tessaro.svg
    ./usr/share/icons/hicolor/48x48/apps/org.tessaro.Tessaro.png
    ./usr/share/icons/hicolor/128x128/apps/org.tessaro.Tessaro.png
    ./usr/share/icons/hicolor/256x256/apps/org.tessaro.Tessaro.png
    ./usr/share/man/man1/tessaro.1.gz ./usr/share/man/man1/tessaro-cli.1.gz
    ./usr/share/man/man1/tessaro-service.1.gz
    ./usr/share/doc/tessaro/copyright ./usr/share/doc/tessaro/changelog.gz
    ./usr/lib/systemd/system/tessaro-service.service
    ./usr/share/tessaro/installed)
  string(FIND "${contents}" " ${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${path}:\n${contents}")
  endif()
endforeach()
if(contents MATCHES " \\./usr/bin/tessaro-probe\n")
  message(FATAL_ERROR "tessaro-probe is among the user's commands:\n${contents}")
endif()

# Every file carries the date of the last commit, not the build's.
execute_process(COMMAND git -C "${SOURCE}" log -1 --format=%ct OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND date -u -d "@${epoch}" "+%Y-%m-%d %H:%M" OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND sh -c "dpkg-deb --fsys-tarfile \"$0\" | TZ=UTC tar -tv" ${packages}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
foreach(entry IN LISTS entries)
  string(FIND "${entry}" " ${date} " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not dated ${date}, the last commit's: ${entry}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb --field ${packages} Depends OUTPUT_VARIABLE depends)
foreach(dependency libqt6widgets6 libqt6webenginecore6 libcurl4 libpcre2-8-0 libqt6webenginecore6-bin fonts-noto-cjk)
  string(FIND "${depends}" "${dependency}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not depend on ${dependency}: ${depends}")
  endif()
endforeach()
# Each package is named once.
string(REGEX MATCHALL "libqt6webenginecore6-bin" helper "${depends}")
list(LENGTH helper count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the web engine's helper is named ${count} times: ${depends}")
endif()
execute_process(COMMAND dpkg-deb --field ${packages} Recommends OUTPUT_VARIABLE recommends)
if(NOT recommends MATCHES "qt6-translations-l10n" OR depends MATCHES "qt6-translations-l10n")
  message(FATAL_ERROR "Qt's translations are not a recommendation: Depends ${depends}, Recommends ${recommends}")
endif()
message(STATUS "${packages}: ${depends}")
