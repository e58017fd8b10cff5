find_package(CURL REQUIRED)
kiosk_bench(bench_transport SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_transport.cpp
  LIBS kiosk_data PkgConfig::HTTPLIB CURL::libcurl Threads::Threads)
target_include_directories(bench_transport PRIVATE ${PROJECT_SOURCE_DIR}/tests)
