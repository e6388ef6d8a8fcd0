/*
 * Turns a search choice into its plug-ins, setting up the deep search only when limits are given.
 */
#include "search_plugins.h"

#include "recognizers.h"
#include "unpackers.h"

namespace tolvane {

SearchPlugins::SearchPlugins(const SearchChoice& choice)
    : choice_(choice), recognizers_(MakeRecognizers(choice.formats)), unpackers_(MakeUnpackers()) {
  if (choice.deep) deep_.emplace(DeepSearch{unpackers_, *choice.deep});
}

}  // namespace tolvane
