// A scratch folder for the input reader tests, and a Store whose messages
// are caught in a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "input/store.h"

namespace trevasc::testing {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/trevasc-input-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        errFile = std::tmpfile();
        store.err = errFile;
    }
    void TearDown() override {
        std::fclose(errFile);
        std::filesystem::remove_all(dir);
    }

    // Writes a file inside the scratch folder; returns its path.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Everything written to the store's message stream since the last call.
    std::string messages() {
        std::fflush(errFile);
        const long end = std::ftell(errFile);
        std::string text(static_cast<size_t>(end - taken), '\0');
        std::fseek(errFile, taken, SEEK_SET);
        size_t got = std::fread(text.data(), 1, text.size(), errFile);
        text.resize(got);
        std::fseek(errFile, 0, SEEK_END);
        taken = end;
        return text;
    }

    // The message of the fatal error raised by f, or "" when none.
    template <class F>
    std::string fatalOf(F f) {
        try {
            f();
        } catch (const FatalError& e) {
            return e.message();
        }
        return "";
    }

    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string dir;
    FILE* errFile = nullptr;
    long taken = 0;
    Store store;
};

}  // namespace trevasc::testing
