# Builds the Debian package and checks what it holds and what it asks for:
# cmake -DBUILD=dir -P PackageContents.cmake
file(GLOB old "${BUILD}/*.deb")
if(old)
  file(REMOVE ${old})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD}" --target package
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the package target failed:\n${output}")
endif()

# Two packages, neither named as the hardened ones scripts/package makes.
file(GLOB packages "${BUILD}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected two packages, found: ${packages}")
endif()
file(GLOB desktop "${BUILD}/tessaro_*.unhardened.deb")
file(GLOB service "${BUILD}/tessaro-service_*.unhardened.deb")
if(NOT desktop OR NOT service)
  message(FATAL_ERROR "the packages are not named as a test build's: ${packages}")
endif()

function(read_contents deb out)
  execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE contents RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --contents ${deb} failed")
  endif()
  set(${out} "${contents}" PARENT_SCOPE)
endfunction()
read_contents(${desktop} desktop_contents)
read_contents(${service} service_contents)

# What each holds, and what only the other holds.
set(desktop_files
  ./usr/bin/tessaro ./usr/bin/tessaro-cli ./usr/libexec/tessaro/tessaro-probe
  ./usr/share/applications/org.tessaro.Tessaro.desktop
  ./usr/share/metainfo/org.tessaro.Tessaro.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/org.tessaro.Tessaro.svg
  ./usr/share/icons/hicolor/48x48/apps/org.tessaro.Tessaro.png
  ./usr/share/icons/hicolor/128x128/apps/org.tessaro.Tessaro.png
  ./usr/share/icons/hicolor/256x256/apps/org.tessaro.Tessaro.png
  ./usr/share/man/man1/tessaro.1.gz ./usr/share/man/man1/tessaro-cli.1.gz
  ./usr/share/doc/tessaro/copyright ./usr/share/doc/tessaro/changelog.gz
  ./usr/share/tessaro/installed)
set(service_files
  ./usr/bin/tessaro-service ./usr/share/man/man1/tessaro-service.1.gz
  ./usr/share/doc/tessaro-service/copyright ./usr/share/doc/tessaro-service/changelog.gz
  ./usr/lib/systemd/system/tessaro-service.service
  ./usr/share/tessaro-service/installed)
foreach(pair "desktop;service" "service;desktop")
  list(GET pair 0 own)
  list(GET pair 1 other)
  foreach(path IN LISTS ${own}_files)
    string(FIND "${${own}_contents}" " ${path}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the ${own} package lacks ${path}:\n${${own}_contents}")
    endif()
    string(FIND "${${other}_contents}" " ${path}\n" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "the ${other} package holds ${path} too:\n${${other}_contents}")
    endif()
  endforeach()
endforeach()
if(desktop_contents MATCHES " \\./usr/bin/tessaro-probe\n")
  message(FATAL_ERROR "tessaro-probe is among the user's commands:\n${desktop_contents}")
endif()

# Every file carries the date of the last commit, not the build's.
execute_process(COMMAND git -C "${SOURCE}" log -1 --format=%ct OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND date -u -d "@${epoch}" "+%Y-%m-%d %H:%M" OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(deb ${desktop} ${service})
  execute_process(COMMAND sh -c "dpkg-deb --fsys-tarfile \"$0\" | TZ=UTC tar -tv" ${deb}
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  string(REGEX REPLACE "\n$" "" listing "${listing}")
  string(REPLACE "\n" ";" entries "${listing}")
  foreach(entry IN LISTS entries)
    string(FIND "${entry}" " ${date} " at)
    if(at EQUAL -1)
      message(FATAL_ERROR "not dated ${date}, the last commit's: ${entry}")
    endif()
  endforeach()
endforeach()

execute_process(COMMAND dpkg-deb --field ${desktop} Depends OUTPUT_VARIABLE depends)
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
execute_process(COMMAND dpkg-deb --field ${desktop} Recommends OUTPUT_VARIABLE recommends)
if(NOT recommends MATCHES "qt6-translations-l10n" OR depends MATCHES "qt6-translations-l10n")
  message(FATAL_ERROR "Qt's translations are not a recommendation: Depends ${depends}, Recommends ${recommends}")
endif()

# The service's package asks for nothing a display needs, and takes over the
# files the desktop package held up to 1.0.
execute_process(COMMAND dpkg-deb --field ${service} Depends OUTPUT_VARIABLE service_depends)
foreach(dependency libqt6core6 libcurl4 libsqlite3-0 libpq5)
  string(FIND "${service_depends}" "${dependency}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the service's package does not depend on ${dependency}: ${service_depends}")
  endif()
endforeach()
foreach(pattern "libqt6gui" "libqt6widgets" "libqt6webengine" "libqt6multimedia" "fonts-" "qt6-qpa-plugins" "gstreamer")
  string(FIND "${service_depends}" "${pattern}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the service's package depends on ${pattern}: ${service_depends}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb --field ${service} Replaces Breaks OUTPUT_VARIABLE takeover)
string(REGEX MATCHALL "tessaro \\(<< 1\\.1\\)" named "${takeover}")
list(LENGTH named count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "the service's package does not replace and break tessaro before 1.1: ${takeover}")
endif()
message(STATUS "${desktop}: ${depends}")
message(STATUS "${service}: ${service_depends}")
