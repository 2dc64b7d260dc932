#pragma once

namespace dao {

// The data template in the program folder: a dataset with every table and the rows a new
// dataset starts with, built from src/dao/template at build time.
inline constexpr char kDataTemplateFileName[] = "DataTemplate.CDF";
// Layout version of the template (its user_version); a later layout is a conversion step.
inline constexpr int kDataTemplateLayoutVersion = 1;
// The data version its CONTROL row carries.
inline constexpr char kDataTemplateDataVersion[] = "11.4.051";

} // namespace dao
