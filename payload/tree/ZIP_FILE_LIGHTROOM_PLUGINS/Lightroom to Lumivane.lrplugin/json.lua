--[[ A small JSON reader and writer for the module's settings.

json.decode(text) returns the Lua value of a JSON text (objects become tables with string keys,
arrays tables with keys 1..n, null becomes nil) and raises an error on malformed input; escapes
beyond U+FFFF (surrogate pairs) are not joined. json.encode(value) returns the JSON text of a
value made of tables, strings, numbers and booleans; a table whose keys are 1..n (an empty table
too) is written as an array. ]]

local json = {}

local escapes = { ['"'] = '\\"', ["\\"] = "\\\\", ["\b"] = "\\b", ["\f"] = "\\f",
	["\n"] = "\\n", ["\r"] = "\\r", ["\t"] = "\\t" }
local unescapes = { ['"'] = '"', ["\\"] = "\\", ["/"] = "/", b = "\b", f = "\f",
	n = "\n", r = "\r", t = "\t" }

local function isArray(value)
	local count = 0
	for _ in pairs(value) do count = count + 1 end
	for i = 1, count do
		if value[i] == nil then return false end
	end
	return true
end

function json.encode(value)
	local kind = type(value)
	if kind == "nil" then
		return "null"
	elseif kind == "boolean" or kind == "number" then
		return tostring(value)
	elseif kind == "string" then
		return '"' .. value:gsub('[%c"\\]', function(c)
			return escapes[c] or string.format("\\u%04x", c:byte())
		end) .. '"'
	elseif kind == "table" then
		local parts = {}
		if isArray(value) then
			for _, item in ipairs(value) do parts[#parts + 1] = json.encode(item) end
			return "[" .. table.concat(parts, ",") .. "]"
		end
		local keys = {}
		for key in pairs(value) do keys[#keys + 1] = tostring(key) end
		table.sort(keys)
		for _, key in ipairs(keys) do
			parts[#parts + 1] = json.encode(key) .. ":" .. json.encode(value[key])
		end
		return "{" .. table.concat(parts, ",") .. "}"
	end
	error("json.encode: cannot write a " .. kind)
end

local function skipSpace(text, at)
	return text:find("[^ \t\r\n]", at) or #text + 1
end

local function fail(at, what)
	error(string.format("json.decode: %s at character %d", what, at))
end

local readValue

local function readString(text, at)
	local parts = {}
	local i = at + 1
	while true do
		local c = text:sub(i, i)
		if c == "" then fail(at, "unterminated string") end
		if c == '"' then return table.concat(parts), i + 1 end
		if c == "\\" then
			local e = text:sub(i + 1, i + 1)
			if e == "u" then
				local code = tonumber(text:sub(i + 2, i + 5), 16)
				if not code then fail(i, "bad \\u escape") end
				if code < 0x80 then
					parts[#parts + 1] = string.char(code)
				elseif code < 0x800 then
					parts[#parts + 1] = string.char(0xC0 + math.floor(code / 64), 0x80 + code % 64)
				else
					parts[#parts + 1] = string.char(0xE0 + math.floor(code / 4096),
						0x80 + math.floor(code / 64) % 64, 0x80 + code % 64)
				end
				i = i + 6
			elseif unescapes[e] then
				parts[#parts + 1] = unescapes[e]
				i = i + 2
			else
				fail(i, "bad escape")
			end
		else
			parts[#parts + 1] = c
			i = i + 1
		end
	end
end

local function readList(text, at, close, readItem)
	local i = skipSpace(text, at + 1)
	if text:sub(i, i) == close then return i + 1 end
	while true do
		i = readItem(i)
		i = skipSpace(text, i)
		local c = text:sub(i, i)
		if c == close then return i + 1 end
		if c ~= "," then fail(i, "expected ',' or '" .. close .. "'") end
		i = skipSpace(text, i + 1)
	end
end

readValue = function(text, at)
	at = skipSpace(text, at)
	local c = text:sub(at, at)
	if c == "{" then
		local object = {}
		local next = readList(text, at, "}", function(i)
			if text:sub(i, i) ~= '"' then fail(i, "expected a name") end
			local key, after = readString(text, i)
			after = skipSpace(text, after)
			if text:sub(after, after) ~= ":" then fail(after, "expected ':'") end
			local value
			value, after = readValue(text, after + 1)
			object[key] = value
			return after
		end)
		return object, next
	elseif c == "[" then
		local array, count = {}, 0
		local next = readList(text, at, "]", function(i)
			local value, after = readValue(text, i)
			count = count + 1
			array[count] = value
			return after
		end)
		return array, next
	elseif c == '"' then
		return readString(text, at)
	end
	if text:sub(at, at + 3) == "true" then return true, at + 4 end
	if text:sub(at, at + 4) == "false" then return false, at + 5 end
	if text:sub(at, at + 3) == "null" then return nil, at + 4 end
	local number = text:match("^-?%d+%.?%d*[eE]?[-+]?%d*", at)
	if number and number ~= "" and tonumber(number) then return tonumber(number), at + #number end
	fail(at, "unexpected character")
end

function json.decode(text)
	local value, at = readValue(text, 1)
	if skipSpace(text, at) <= #text then fail(at, "text after the value") end
	return value
end

return json
