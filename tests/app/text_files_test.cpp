// The text files of the tax exports over the open company: the text work table made at
// company selection holds the longest line, the fixed-width file lands in the company
// folder, and the line file goes through its scratch file to WNOM, or nowhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/company.h"
#include "app/textfiles.h"
#include "output/text_writers.h"
#include "support.h"

namespace fs = std::filesystem;
using store::Value;

namespace {

class TextFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sf.openDemo()); }

    // Opens the text work table as the exports do, with these lines.
    void fill(const std::vector<std::string>& lines) {
        store::WorkArea* txt = sf.ctx.store.use(app::host(app::inFolder(sf.ctx.TMPRUTA, "tmptxt")), "txt", false);
        ASSERT_NE(txt, nullptr);
        for (const std::string& l : lines) {
            ASSERT_TRUE(txt->appendBlank());
            txt->put("LTXT", Value(l));
        }
        txt->commit();
    }
    std::string bytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::string line(const std::string& text, std::size_t width) {
        return text + std::string(width - text.size(), ' ') + "\r\n";
    }

    app_test::StartFolder sf;
};

TEST_F(TextFiles, TheWorkTableHoldsTheLongestLineOfTheLineFile) {
    const std::string longest(static_cast<std::size_t>(output::kLineFileWidth), 'x');
    fill({longest});
    store::WorkArea& txt = sf.ctx.store.area("txt");
    txt.goTop();
    EXPECT_EQ(txt.text("LTXT"), longest);
}

TEST_F(TextFiles, TheLineFileGoesThroughItsScratchFileToWnomInTheCompanyFolder) {
    const std::string wide(300, 'y');  // longer than a fixed-width line
    fill({"20100070970|2026|", "   ", wide});
    sf.ctx.WNOM = "LE20100070970202601000000000000011111.txt";
    platform::Status s = app::G_TXT2(sf.ctx, "TMPLE.TXT");
    ASSERT_TRUE(s) << s.message();
    const std::string expected = line("20100070970|2026|", 512) + line(wide, 512);
    EXPECT_EQ(bytes(sf.demoFolder() + "/" + sf.ctx.WNOM), expected);
    EXPECT_EQ(bytes(sf.demoFolder() + "/TMPLE.TXT"), expected);
    EXPECT_EQ(sf.ctx.store.find("txt"), nullptr);  // closed
}

TEST_F(TextFiles, ALineFileThatCannotBeWrittenCopiesNothing) {
    fill({"nuevo"});
    sf.ctx.WNOM = "LE.txt";
    testsupport::writeFile(sf.demoFolder() + "/LE.txt", "el libro anterior");
    fs::create_directories(sf.demoFolder() + "/TMPLE.TXT/ocupado");  // a folder stands where the scratch file goes
    EXPECT_FALSE(app::G_TXT2(sf.ctx, "TMPLE.TXT"));
    EXPECT_EQ(bytes(sf.demoFolder() + "/LE.txt"), "el libro anterior");
    EXPECT_EQ(sf.ctx.store.find("txt"), nullptr);
}

TEST_F(TextFiles, TheFixedWidthFileIsWrittenInTheCompanyFolder) {
    fill({"C|01|", "V|02|"});
    platform::Status s = app::G_TXT(sf.ctx, "\\C01.txt");
    ASSERT_TRUE(s) << s.message();
    EXPECT_EQ(bytes(sf.demoFolder() + "/C01.txt"), line("C|01|", 240) + line("V|02|", 240) + "\x1A");
    EXPECT_EQ(sf.ctx.store.find("txt"), nullptr);
}

}  // namespace
