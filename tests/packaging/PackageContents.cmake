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
    ./usr/bin/tessaro ./usr/bin/tessaro-cli ./usr/bin/tessaro-probe
    ./usr/share/applications/org.tessaro.Tessaro.desktop
    ./usr/share/metainfo/org.tessaro.Tessaro.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/org.tessaro.Tessaro.svg
    ./usr/share/icons/hicolor/48x48/apps/org.tessaro.Tessaro.png
    ./usr/share/icons/hicolor/128x128/apps/org.tessaro.Tessaro.png
    ./usr/share/icons/hicolor/256x256/apps/org.tessaro.Tessaro.png
    ./usr/share/man/man1/tessaro-cli.1
    ./usr/share/tessaro/installed)
  string(FIND "${contents}" " ${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${path}:\n${contents}")
  endif()
endforeach()
execute_process(COMMAND dpkg-deb --field ${packages} Depends OUTPUT_VARIABLE depends)
foreach(dependency libqt6widgets6 libqt6webenginecore6 libcurl4 libpcre2-8-0 libqt6webenginecore6-bin fonts-noto-cjk)
  string(FIND "${depends}" "${dependency}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not depend on ${dependency}: ${depends}")
  endif()
endforeach()
message(STATUS "${packages}: ${depends}")
