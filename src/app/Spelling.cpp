// The dictionaries of the editor windows.

#include "app/Spelling.h"

#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/ShippedStrings.h"
#include "config/AreaGroups.h"
#include "config/Settings.h"
#include "config/TextFormat.h"
#include "framework/MessageBox.h"
#include "model/EchoArea.h"
#include "platform/File.h"
#include "textedit/SpellChecker.h"
#include "textview/EditWnd.h"
#include "textview/SpellLayer.h"

namespace {

// Where Debian's hunspell-* packages put their dictionaries; a "dictionaries" folder in the
// program directory comes first, for languages the system has none of.
std::vector<std::string> DictionaryFolders(const TSettings& settings)
{
    std::vector<std::string> dirs;
    if (!settings.programDir.empty())
        dirs.push_back(platform::JoinPath(settings.programDir, "dictionaries"));
    dirs.push_back("/usr/share/hunspell");
    dirs.push_back("/usr/share/myspell/dicts");
    return dirs;
}

std::shared_ptr<TSpellChecker> CheckerFor(const std::vector<std::string>& languages, QWidget* parent)
{
    static std::map<std::vector<std::string>, std::weak_ptr<TSpellChecker>> shared;
    static std::set<std::string> reported;
    std::weak_ptr<TSpellChecker>& slot = shared[languages];
    if (auto checker = slot.lock())
        return checker;
    const TSettings& settings = GlobalSettings();
    auto checker = std::make_shared<TSpellChecker>();
    std::string missing;
    for (const std::string& lang : checker->Load(languages, DictionaryFolders(settings)))
        if (reported.insert(lang).second)
            missing += (missing.empty() ? "" : ", ") + lang;
    checker->LoadUserDictionary(settings.programDir.empty() ? std::string("lorvanta.dic")
                                                            : platform::JoinPath(settings.programDir, "lorvanta.dic"));
    if (!missing.empty())
        framework::ShowMessageBox(parent, FormatText(StringsTextOrShipped("SPELLNODICT"), {missing}),
                                  QMessageBox::Ok, QMessageBox::Warning);
    slot = checker;
    return checker;
}

}  // namespace

void AttachSpelling(CEditWnd& view, const TEchoArea* area)
{
    const TSettings& settings = GlobalSettings();
    if (!settings.spellCheck)
        return;
    std::string languages = settings.spellLanguages;
    if (area) {
        const TAreaGroup group = GroupOf(*area, settings);
        if (!group.spellLanguages.empty())
            languages = group.spellLanguages;
    }
    const std::vector<std::string> list = SplitLanguages(languages);
    if (list.empty())
        return;
    new CSpellLayer(view, CheckerFor(list, &view));
}
