#pragma once
// Whether a request may use the agent NLM: nutDefault and nutEnabled let it,
// nutDisabled never does.
enum TNlmUsageType { nutDefault = 0, nutEnabled = 1, nutDisabled = 2 };
