// A fresh working directory for each end-to-end test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace talveron::e2e {

class E2eTest : public ::testing::Test {
 protected:
  E2eTest() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "talveron-e2e-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~E2eTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::filesystem::path& dir() const { return dir_; }
  std::string readFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace talveron::e2e
